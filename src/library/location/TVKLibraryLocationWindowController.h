#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QDialog;
class QFrame;
class QLMNoClickPathControl;
class QPropertyAnimation;
class QPushButton;
class TVKKvProgressIndicator;
class TVKLibraryWindowController;
namespace platform::widgets {
class OpenPanel;
}

// The location sheet ("LibraryLocationWindow") of an open library: it moves the library package
// into the application's own Libraries folder (the checkbox) or into another writable folder the
// user chooses. The rename itself decides the way: a rename runs at once; one that the kernel
// refuses between file systems (EXDEV, also across a bind mount, whose device number is the same
// on both sides) becomes a copy on a background thread while the spinner turns, with every
// control disabled and the quit held off.
//
// The File menu's and the start-up lists name a library by bookmark data, which does not follow a
// folder moved far, so after every move the library's entries are made to name it where it is
// whole now, each list in one write. Nothing in the lists changes before the move has ended: a
// move cut short (a kill, a power cut during a long copy) leaves them naming the original, which
// is still whole then. A copy whose original could not be removed whole is the library from then
// on: the window, the lists and the message to the user follow it.
//
// Outlets (object names): checkbox, box, pathControl, chooseLocationButton, okButton,
// cancelButton, progressIndicator. Escape and the window's close act as Cancel, except while a
// move runs. Main thread only.
class TVKLibraryLocationWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryLocationWindowController)

public:
    // The three content heights of the sheet.
    static constexpr int kCheckboxOnlyHeight = 111;
    static constexpr int kChooseButtonHeight = 155;
    static constexpr int kEverythingHeight = 190;
    static constexpr int kWidth = 500;

    // initWithLibraryWindowController:error: — null (logged) when the library's location cannot
    // be told.
    static std::unique_ptr<TVKLibraryLocationWindowController>
    initWithLibraryWindowController(TVKLibraryWindowController *libraryWindowController,
                                    platform::Error *error);
    ~TVKLibraryLocationWindowController() override;

    QDialog *window() const { return m_window.data(); }
    QCheckBox *checkbox() const { return m_checkbox; }
    QFrame *box() const { return m_box; }
    QLMNoClickPathControl *pathControl() const { return m_pathControl; }
    QPushButton *chooseLocationButton() const { return m_chooseLocationButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TVKKvProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    // While the chooser is up.
    platform::widgets::OpenPanel *openPanel() const;

    const QString &originalPath() const { return m_originalPath; }
    bool startedOutAsManagedByTamsel() const { return m_startedOutAsManagedByTamsel; }
    bool pathSet() const { return m_pathSet; }
    bool pathChanged() const { return m_pathChanged; }
    // The content height of the current layout (the end of an animation under way).
    int contentViewHeight() const { return m_contentViewHeight; }
    // From the start of a move until the sheet ends.
    bool isMoving() const { return m_moving; }
    // The quit is held off from the start of a move until the sheet ends.
    bool holdsTermination() const { return m_holdsTermination; }

    // Actions.
    void checkboxAction(QObject *sender);
    void chooseLocation();
    void cancel();
    void ok();
    // The chooser's answer: `folder` chosen (a null QString: cancelled).
    void folderChosen(const QString &folder);

    void resizeToOnlyCheckboxAnimating(bool animate);
    void resizeToOnlyChooseButtonAnimating(bool animate);
    void resizeToEverythingAnimating(bool animate);
    void resizeToContentViewHeight(int height, bool animate);

    // Tests: whether a folder is writable (null: access(W_OK)), and the length of the layout
    // animations.
    static void setWritableFolderCheckForTesting(std::function<bool(const QString &)> check);
    static void setAnimationDurationForTesting(int milliseconds);

private:
    explicit TVKLibraryLocationWindowController(
        TVKLibraryWindowController *libraryWindowController);
    void buildWindow();
    void endSheet();
    // Logs "Error(%s): %@", shows the generic alert and ends the sheet.
    // Logs `message` with the error, tells `what` failed with its cause (`subject` as the cause
    // names it) and that the library was not moved, and ends the sheet.
    void failAndEnd(const QString &message, const platform::Error &error, const QString &what,
                    const QString &subject);
    void setControlsEnabled(bool enabled);
    // The bookmark data of the library's entries in the two lists before a move (null: not
    // listed there).
    struct Entries
    {
        QByteArray fileMenu;
        QByteArray startup;
    };
    bool readEntries(const QString &url, Entries *entries);
    // Makes the entries name the library at `url`; false (logged) when a list could not be
    // written.
    bool entriesFollow(const Entries &entries, const QString &url, platform::Error *failure);
    // The library's name, for alerts.
    QString libraryName() const;
    void moveEnded(const QString &finalUrl, const platform::Error &moveError,
                   const QString &leftOver, const Entries &entries, bool animated);
    void holdTermination(bool hold);

    QPointer<TVKLibraryWindowController> m_libraryWindowController;
    QPointer<QDialog> m_window;
    QCheckBox *m_checkbox = nullptr;
    QFrame *m_box = nullptr;
    QLMNoClickPathControl *m_pathControl = nullptr;
    QPushButton *m_chooseLocationButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    TVKKvProgressIndicator *m_progressIndicator = nullptr;
    QPointer<QPropertyAnimation> m_animation;
    QPointer<platform::widgets::OpenPanel> m_openPanel;
    QString m_originalPath;
    QString m_chosenFolder;
    bool m_startedOutAsManagedByTamsel = false;
    bool m_pathSet = false;
    bool m_pathChanged = false;
    bool m_moving = false;
    bool m_ended = false;
    bool m_holdsTermination = false;
    int m_contentViewHeight = 0;
};
