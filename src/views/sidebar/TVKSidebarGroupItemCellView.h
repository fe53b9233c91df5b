#pragma once

#include <QWidget>

class QLabel;

// The cell view of the group rows ("LIBRARY", "LISTS"): their title, drawn a few points lower
// than a plain cell's text (textShift), so that the small capitals sit on the row's base line.
// The sidebar's delegate paints rows from what the items put in their cell views; this view is
// never shown itself.
class TVKSidebarGroupItemCellView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarGroupItemCellView)

public:
    static inline const QString kIdentifier
        = QStringLiteral("com.quillmarsh.Tamsel.sidebar.groupitemcellview");

    explicit TVKSidebarGroupItemCellView(QWidget *parent = nullptr);
    ~TVKSidebarGroupItemCellView() override;

    QLabel *textField() const { return m_textField; }
    double textShift() const { return m_textShift; }
    void setTextShift(double textShift) { m_textShift = textShift; }

private:
    QLabel *m_textField;
    double m_textShift = 0;
};
