#pragma once

#include "platform/widgets/ActionRouter.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {
class UndoManager;
}

// The delegate of a library window. The window's close button never closes the window itself:
// it starts the graceful close of its library (saving, clearing "isOpen"), whose own close then
// passes; while the Quick Look panel is up the first click only closes the panel. The undo
// manager of the window is its library's (the inner library controller's), so Undo and Redo in
// a library window act on that library's changes: attached to its window, the delegate answers
// the Edit menu's Undo and Redo in the window's action chain.
class TVKLibraryWindowDelegate final
    : public QObject
    , public platform::widgets::ActionResponder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryWindowDelegate)

public:
    explicit TVKLibraryWindowDelegate(QObject *parent = nullptr);
    ~TVKLibraryWindowDelegate() override;

    // True only for the close that the window's controller makes itself. Any other close request
    // answers false; the graceful close then runs at the next turn of the event loop, because Qt
    // ignores a close() made while the window handles a close request.
    bool windowShouldClose(QWidget *window);
    // Null while the library has none.
    platform::UndoManager *windowWillReturnUndoManager(QWidget *window) const;

    // Makes this delegate answer Undo and Redo for `window` (the window it is the delegate of).
    // The window's controller is the window's link in the action chain and hands these two
    // actions on to its delegate.
    void attachToWindow(QWidget *window);

    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action) override;
    bool validateAction(const QString &action, QAction *menuItem) const override;

private:
    QPointer<QWidget> m_window;
};
