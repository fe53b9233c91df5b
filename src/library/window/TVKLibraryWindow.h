#pragma once

#include <QMainWindow>
#include <QPointer>

class TVKLibraryWindowController;
class TVKLibraryWindowDelegate;

// The library window, made by its controller: a QMainWindow whose close requests go through the
// window's delegate (TVKLibraryWindowDelegate), and which knows its controller.
class TVKLibraryWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryWindow)

public:
    explicit TVKLibraryWindow(TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryWindow() override;

    TVKLibraryWindowController *libraryWindowController() const
    {
        return m_libraryWindowController.data();
    }
    TVKLibraryWindowDelegate *windowDelegate() const { return m_windowDelegate.data(); }
    void setWindowDelegate(TVKLibraryWindowDelegate *windowDelegate);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<TVKLibraryWindowController> m_libraryWindowController;
    QPointer<TVKLibraryWindowDelegate> m_windowDelegate;
};
