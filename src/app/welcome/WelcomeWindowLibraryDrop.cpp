#include "app/welcome/WelcomeWindowLibraryDrop.h"

#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/menus/TVKOpenLibraryOpenPanelDelegate.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Opening a library leaves it where it is: a copy or a link, never a move, after which the
// program that drags could remove what it "moved".
Qt::DropAction openingAction(Qt::DropActions possible)
{
    if (possible & Qt::CopyAction) {
        return Qt::CopyAction;
    }
    return possible & Qt::LinkAction ? Qt::LinkAction : Qt::IgnoreAction;
}

constexpr const char *kDropProperty = "tamselWelcomeWindowLibraryDrop";
const QString kUriListType = u"text/uri-list"_s;

// Painted over the whole window, letting every click and drag through: the border of an accepted
// drag and the message of any drag.
class DropOverlay final : public QWidget
{
public:
    explicit DropOverlay(QWidget *window) : QWidget(window)
    {
        setObjectName(u"libraryDropOverlay"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

    void setFeedback(bool highlighted, const QString &message)
    {
        m_highlighted = highlighted;
        m_message = message;
        setGeometry(parentWidget()->rect());
        setVisible(highlighted || !message.isEmpty());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        if (m_highlighted) {
            painter.setPen(QPen(accent, 3));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
        if (m_message.isEmpty()) {
            return;
        }
        // A box along the bottom, over the check box and the buttons, which a drag cannot use.
        const int margin = 12;
        const QRect text = rect().adjusted(margin + 10, 0, -margin - 10, 0);
        const QRect needed = fontMetrics().boundingRect(text, Qt::TextWordWrap, m_message);
        QRect box(margin, height() - margin - needed.height() - 16, width() - 2 * margin,
                  needed.height() + 16);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 6, 6);
        painter.fillPath(path, m_highlighted ? accent : palette().color(QPalette::ToolTipBase));
        painter.setPen(m_highlighted ? palette().color(QPalette::HighlightedText)
                                     : palette().color(QPalette::ToolTipText));
        painter.drawText(box.adjusted(10, 8, -10, -8), Qt::TextWordWrap | Qt::AlignCenter,
                         m_message);
    }

private:
    bool m_highlighted = false;
    QString m_message;
};

} // namespace

WelcomeWindowLibraryDrop::WelcomeWindowLibraryDrop(QWidget *window)
    : QObject(window), m_window(window), m_overlay(new DropOverlay(window))
{
}

WelcomeWindowLibraryDrop *WelcomeWindowLibraryDrop::enable(QWidget *window)
{
    auto *drop = new WelcomeWindowLibraryDrop(window);
    window->setAcceptDrops(true);
    window->installEventFilter(drop);
    window->setProperty(kDropProperty, QVariant::fromValue(static_cast<QObject *>(drop)));
    return drop;
}

WelcomeWindowLibraryDrop *WelcomeWindowLibraryDrop::ofWindow(const QWidget *window)
{
    return window ? qobject_cast<WelcomeWindowLibraryDrop *>(
               window->property(kDropProperty).value<QObject *>())
                  : nullptr;
}

QString WelcomeWindowLibraryDrop::acceptedMessage()
{
    return u"Release to open the library."_s;
}

std::optional<QStringList> WelcomeWindowLibraryDrop::libraryFolders(const QMimeData *data,
                                                                    QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<QStringList> {
        if (why) {
            *why = reason;
        }
        return std::nullopt;
    };
    const QString onlyLibraries = u"Only Tamsel libraries can be dropped here: folders whose "
                                  u"names end in .tqlib, .tamsellib or .tamselLibrary."_s;
    if (!data || !data->hasFormat(kUriListType)) {
        return refuse(onlyLibraries);
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        return refuse(onlyLibraries);
    }
    QStringList folders;
    for (const QUrl &url : urls) {
        // A file URL naming another host would become a "//host/path" path: not a file here.
        if (!url.isValid() || !url.isLocalFile()
            || !(url.host().isEmpty() || url.host() == u"localhost"_s)) {
            return refuse(onlyLibraries);
        }
        // Qt keeps even "localhost" in the local path, as "//localhost/…".
        const QString path
            = url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
        if (path.isEmpty() || !path.startsWith(u'/')) {
            return refuse(onlyLibraries);
        }
        const QString refused = TVKOpenLibraryOpenPanelDelegate::refusalText(path);
        if (!refused.isEmpty()) {
            return refuse(refused);
        }
        folders.append(platform::Paths::standardizedPath(path));
    }
    if (why) {
        why->clear();
    }
    return folders;
}

std::optional<QStringList> WelcomeWindowLibraryDrop::decode(const QDropEvent &event, QString *why)
{
    // Rows dragged out of one of Tamsel's own windows are no library folders to open.
    if (event.source()) {
        if (why) {
            *why = u"Only libraries dragged from another program can be dropped here."_s;
        }
        return std::nullopt;
    }
    if (openingAction(event.possibleActions()) == Qt::IgnoreAction) {
        if (why) {
            *why = u"A library can only be opened where it is: the drag offers to move it."_s;
        }
        return std::nullopt;
    }
    return libraryFolders(event.mimeData(), why);
}

void WelcomeWindowLibraryDrop::showFeedback(bool highlighted, const QString &message)
{
    m_highlighted = highlighted;
    m_message = message;
    static_cast<DropOverlay *>(m_overlay)->setFeedback(highlighted, message);
}

bool WelcomeWindowLibraryDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        QString why;
        const std::optional<QStringList> folders = decode(*drag, &why);
        showFeedback(folders.has_value(), folders ? acceptedMessage() : why);
        if (event->type() == QEvent::DragEnter) {
            // Taken either way, so that the window hears the moves and the leave that end its
            // message; the move that follows at once refuses what is refused.
            drag->acceptProposedAction();
        } else if (folders) {
            drag->setDropAction(openingAction(drag->possibleActions()));
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        showFeedback(false, QString());
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        showFeedback(false, QString());
        const std::optional<QStringList> folders = decode(*drop, nullptr);
        if (!folders) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(openingAction(drop->possibleActions()));
        drop->accept();
        // Not inside the drop: the program that drags waits for its end, and the open operation
        // may show a modal alert.
        platform::Dispatch::mainAsync(this, [paths = *folders] {
            TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(paths);
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
