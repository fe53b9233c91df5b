#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QDropEvent;
class QMimeData;
class QWidget;

// Library folders dropped on the welcome window open, through the shell's open operation (with
// its checks and its reuse of a window already open): the drop on the program's icon of other
// desktops, which this one does not have.
//
// A drop is decoded strictly: only local files of "text/uri-list" (a "file:" URL without a host
// or with "localhost"), all of them library folders (TVKOpenLibraryOpenPanelDelegate), dragged
// from another program; anything else, a drag of Tamsel's own rows included, is refused. While a
// drag is over the window it says what will happen: an accepted one gets a highlighted border and
// "Release to open the library.", a refused one no highlight, the forbidden pointer and the reason.
class WelcomeWindowLibraryDrop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeWindowLibraryDrop)

public:
    // Makes `window` take library drops, for as long as it lives.
    static WelcomeWindowLibraryDrop *enable(QWidget *window);
    // The object enabled on `window`, or null.
    static WelcomeWindowLibraryDrop *ofWindow(const QWidget *window);

    // The library folders of a drag's data, in order; nothing, with the reason in `why` (may be
    // null), when the data holds anything else or no file at all.
    static std::optional<QStringList> libraryFolders(const QMimeData *data, QString *why);

    // While a drag is over the window: whether it would be taken, and what the window says.
    bool isHighlighted() const { return m_highlighted; }
    QString message() const { return m_message; }

    static QString acceptedMessage(); // "Release to open the library."

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WelcomeWindowLibraryDrop(QWidget *window);
    // libraryFolders() of a drag that comes from another program and may leave its files where
    // they are.
    static std::optional<QStringList> decode(const QDropEvent &event, QString *why);
    void showFeedback(bool highlighted, const QString &message);

    QPointer<QWidget> m_window;
    QWidget *m_overlay = nullptr;
    bool m_highlighted = false;
    QString m_message;
};
