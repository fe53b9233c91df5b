#pragma once

#include <QLabel>
#include <QLocale>
#include <QString>

// The count in a library window's bottom bar: how many items the list shows and, when several
// are selected, how many of them. Numbers are written in the label's locale (the user's unless
// set) as decimals with its grouping separators, so 12345 reads "12,345" in English. The text
// is empty until the first count arrives. Main thread only.
class TVKBottomBarCountLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKBottomBarCountLabel)

public:
    explicit TVKBottomBarCountLabel(QWidget *parent = nullptr);
    ~TVKBottomBarCountLabel() override;

    // setTotalCount:selectionCount: — `totalCount` rows shown, `selectionCount` of them
    // selected.
    void setTotalCount(quint64 totalCount, quint64 selectionCount);

    // The label's text for these counts with numbers written in `locale`: "1 item" for one row
    // whatever is selected, nothing for none, "%1 of %2 items" with more than one row selected,
    // else "%1 items".
    static QString textForCounts(quint64 totalCount, quint64 selectionCount, const QLocale &locale);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_hasCounts = false;
    quint64 m_totalCount = 0;
    quint64 m_selectionCount = 0;
};
