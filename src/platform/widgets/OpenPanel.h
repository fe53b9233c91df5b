#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QPushButton;
class QWidget;

namespace platform::widgets {

// The program's open panel: a non-native QFileDialog with the rules and delegate hooks that the
// program's choosers rely on.
//
// - Files and folders may be chosen together: "Open" with a folder selected chooses it when
//   folders may be chosen, and enters it otherwise; a double click always enters a folder.
// - Return on a folder typed in enters it, whether or not folders may be chosen: Qt would take
//   the folder while its button says "Open", and a whole folder taken for one file is a costly
//   surprise. Where folders may be chosen, a click on the button (or its mnemonic) chooses it.
// - The accept button always reads the panel's prompt, with a mnemonic: Qt retitles its own
//   button "Open" whenever a folder is selected (a click on a folder row, the completion list
//   closing, a path typed in), in private slots no signal tells of, and a button that says "Open"
//   while it imports a whole folder misleads. So Qt's button stays hidden and gives only whether
//   it is enabled; the panel's own button, which Qt never touches, accepts. The window title says
//   what the panel is for (the prompt, unless the caller sets another); a panel that chooses only
//   folders shows no file types.
// - Packages (platform::FileSystem's package rule: a folder with a library or plug-in extension)
//   are shown and chosen as files unless treatsPackagesAsDirectories: the panel never enters one.
// - Rows that cannot be chosen are shown disabled: files when only folders may be chosen, files
//   whose extension is not allowed, and every row that the should-enable hook refuses.
// - The validate hook is asked about each chosen item when the user confirms; a refusal keeps the
//   panel open. A refusal with an error message shows that message on the panel (as an alert
//   sheet with the error's recovery suggestion, kRecoverySuggestionKey of its user info); one
//   without says nothing. A disabled item that the user confirms all the same (its path typed
//   in, or its folder entered) is refused; the validate hook is asked for the message that says
//   why, and without one the panel beeps.
//
// Chosen paths are standardized, in the order the user chose them; with resolvesAliases a chosen
// symbolic link gives its target. Main thread only.
class OpenPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenPanel)

public:
    struct Options
    {
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        bool allowsMultipleSelection = false;
        bool resolvesAliases = true; // false: symbolic links are shown and chosen as themselves
        bool treatsPackagesAsDirectories = false; // false: packages are shown and chosen as files
        QStringList allowedFileTypes; // extensions without the dot, case-sensitive; empty: all
        QString directory; // start folder; empty: the user's home
        QString prompt; // title of the OK button; empty: "Choose" where folders may be chosen,
                        // "Open" otherwise
        QString title; // the window's title; empty: the prompt
        QString message; // text above the list; may be empty
    };

    // The user-info key of a validate error's recovery suggestion (a QString).
    static const QString kRecoverySuggestionKey;
    // A validate hook's refusal that the panel shows: `message` over `recoverySuggestion`, in the
    // empty domain with code 0, as the panel's own refusals.
    static platform::Error validateError(const QString &message, const QString &recoverySuggestion);

    explicit OpenPanel(Options options, QObject *parent = nullptr);
    // Destroys the dialog too; a sheet that is still up then ends without its completion.
    ~OpenPanel() override;

    // false: the row is shown disabled and cannot be chosen.
    void setShouldEnableUrl(std::function<bool(const QString &path)> hook);
    // false on OK: the panel stays open; the hook may fill the error.
    void setValidateUrl(std::function<bool(const QString &path, platform::Error *error)> hook);

    // Shows the panel as a sheet of `window` (Sheet::begin) and returns at once; `completion`
    // gets 1 and the chosen paths on OK, 0 and nothing on Cancel.
    void
    beginSheetModalForWindow(QWidget *window,
                             std::function<void(int result, const QStringList &paths)> completion);
    // Shows the panel application-modal and runs a nested event loop until it is dismissed;
    // 1 on OK, 0 on Cancel.
    int runModal();
    // Shows the panel as a window of its own, modal to nothing, and returns at once; `completion`
    // gets what beginSheetModalForWindow's gets. For commands of the application that belong to
    // no window: the panel may stay open while the user goes on elsewhere.
    void begin(std::function<void(int result, const QStringList &paths)> completion);

    // The chosen paths after OK.
    QStringList urls() const { return m_urls; }
    // While the validate hook runs: every path the user is confirming at once, in order.
    QStringList urlsBeingConfirmed() const { return m_urlsBeingConfirmed; }
    QFileDialog *dialog() const;
    // The button that accepts: it says the prompt, with a mnemonic (an "&" before one letter).
    QPushButton *acceptButton() const;

    // The panel's rules, for its dialog: whether the item at `path` is shown enabled, and whether
    // it counts as a folder that the panel can enter.
    bool isEnabledPath(const QString &path) const;
    bool isEnterableFolder(const QString &path) const;

protected:
    // Return on a folder in the dialog's file-name field (or its completion list) enters it; Qt's
    // own accept button stays hidden and lends the panel's button its enabled state.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OpenPanelDialog;
    // Puts the panel's own accept button in place of Qt's.
    void installAcceptButton();
    QString prompt() const;
    // The prompt with an "&" before its first letter (a word's first, where one is free) that no
    // other label or button of the dialog uses as its mnemonic.
    QString promptWithMnemonic() const;
    // The existing item that the file-name field names by itself (a name in the shown folder, a
    // path, "~/…"), or empty.
    QString typedPath() const;
    // The paths of the names that the file-name field holds in quotes ("a" "b"), in the shown
    // folder unless typed as paths; empty when it holds none.
    QStringList quotedPaths() const;
    // What the dialog's OK takes: its selection, except that Qt also selects every folder that a
    // path typed in passes through, one after another as it is typed: a selection of the typed
    // item and the folders above it is the typed item alone.
    QStringList chosenInDialog() const;
    // Confirmation of the selection in the dialog: true when it was taken.
    bool confirm(const QStringList &selected, const QString &currentFolder);
    void showValidateError(const platform::Error &error);

    Options m_options;
    std::function<bool(const QString &path)> m_shouldEnableUrl;
    std::function<bool(const QString &path, platform::Error *error)> m_validateUrl;
    QPointer<QFileDialog> m_dialog;
    // Widgets, not buttons: events reach the filter while a button is being destroyed.
    QPointer<QWidget> m_acceptButton;
    // Qt's accept button, hidden.
    QPointer<QWidget> m_qtAcceptButton;
    QStringList m_urls;
    QStringList m_urlsBeingConfirmed;
    // begin()'s, until the panel is dismissed.
    std::function<void(int result, const QStringList &paths)> m_completion;
};

} // namespace platform::widgets
