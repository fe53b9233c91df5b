#pragma once

#include <QWidget>

class QLabel;

namespace platform::widgets {

// The platform's table cell view: a row's image and its text, side by side. Sidebar rows fill
// one when the outline shows them (objectNames "imageView" and "textField").
class TableCellView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableCellView)

public:
    explicit TableCellView(const QString &identifier = QString(), QWidget *parent = nullptr);
    ~TableCellView() override;

    QString identifier() const { return m_identifier; }
    QLabel *textField() const { return m_textField; }
    QLabel *imageView() const { return m_imageView; }

private:
    QString m_identifier;
    QLabel *m_imageView;
    QLabel *m_textField;
};

} // namespace platform::widgets
