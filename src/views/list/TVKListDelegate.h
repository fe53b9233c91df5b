#pragma once

#include <QLocale>
#include <QStyledItemDelegate>

// Draws the item list's cells: dates and sizes as the user's locale writes them, the existence
// column as an alert icon for items last found missing, everything else as its text. It also
// measures the width a column needs for its content (size to fit). Main thread only.
class TVKListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListDelegate)

public:
    explicit TVKListDelegate(QObject *parent = nullptr, const QLocale &locale = QLocale());
    ~TVKListDelegate() override;

    // The text a cell shows.
    QString textForCell(const QModelIndex &index) const;
    // The width of a column sized to fit: 6 plus its widest text, each distinct text measured
    // once with `font`; 1 when no cell has text; 100 without a model (logged).
    int sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                               const QFont &font) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QLocale m_locale;
};
