#pragma once

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

// A path control that only shows a path: the components of a file URL from the root folder to
// the last one, each with its icon, separated by chevrons. It never navigates and never opens a
// menu: mouse presses, releases and double clicks end here and do nothing, so they do not reach
// the widgets behind it either. When it is too narrow, the components before the last one give
// up their titles (keeping their icons), then the last title is elided in the middle. Placed by
// interface files (a promoted widget), as in the folder-access rows and the file-system inspector.
class QLMNoClickPathControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMNoClickPathControl)

public:
    explicit QLMNoClickPathControl(QWidget *parent = nullptr);
    ~QLMNoClickPathControl() override;

    QUrl url() const { return m_url; }
    // Shows the path of a file URL; any other URL (or none) shows nothing.
    void setUrl(const QUrl &url);

    // The titles shown, root first ("/" for the root folder); empty when nothing is shown.
    QStringList pathComponentTitles() const;
    // The titles as painted at the present width, root first: empty for a component shown by
    // its icon alone, elided in the middle for a last one short of room.
    QStringList shownTitles() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Component
    {
        QString title;
        QIcon icon;
    };

    // Where a component is painted: its separator (none for the first), icon and title.
    struct Placed
    {
        int separatorX = -1;
        int iconX = 0;
        QString title;
        QRect titleRect;
    };

    int fullWidth() const;
    QList<Placed> layOut() const;

    QUrl m_url;
    QList<Component> m_components;
};
