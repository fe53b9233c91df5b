/*
 * Runs a sheet that moves a library package into the application's own Libraries folder or into a
 * folder the user picks. The checkbox and the picked path decide which of three layouts shows and
 * whether OK is enabled. OK looks the library up again, reads its entries in two lists and tries a
 * rename; only when that fails for crossing file systems does a background copy follow. Both
 * routes meet in `moveEnded()`, which points the lists at the new path, reports failures and ends
 * the sheet. Until then Cancel and a second OK are ignored, and the application is asked not to
 * terminate.
 */
#include "library/location/TVKLibraryLocationWindowController.h"

#include "controls/TVKKvProgressIndicator.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The function-local static is built on first use and returned by reference, so the setter can
// replace it in place. An empty function means that the real check applies.
std::function<bool(const QString &)> &writableFolderCheckForTesting()
{
    static std::function<bool(const QString &)> check;
    return check;
}

// In milliseconds. Zero or less makes resizes happen at once, without an animation object.
int g_animationDuration = 200;

// Asks the system about this process's actual permission instead of reading mode bits. The path
// goes through `encodeName` because `access` takes the file system's own byte encoding.
bool userMayWriteInto(const QString &folder)
{
    if (writableFolderCheckForTesting()) {
        return writableFolderCheckForTesting()(folder);
    }
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// Cuts the standardized path before its last slash: in "/home/ann/Books.lib" that slash is at
// index 9, which gives "/home/ann". With the slash at 0, as in "/Books.lib", or with none at all
// (-1), the result is "/", never an empty string.
QString parentOf(const QString &path)
{
    const QString standardized = platform::Paths::standardizedPath(path);
    const qsizetype slash = standardized.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : standardized.left(slash);
}

// The sheet's window: Escape and the close box act as Cancel, which does nothing during a move.
class LocationDialog final : public QDialog
{
public:
    LocationDialog(std::function<void()> onReject) : m_onReject(std::move(onReject)) { }
    // The base class is not called, so the dialog stays up unless the callback closes it.
    // `endSheet()` closes it through `done()`, which doesn't come back through here.
    void reject() override { m_onReject(); }

private:
    std::function<void()> m_onReject;
};

} // namespace

TVKLibraryLocationWindowController::TVKLibraryLocationWindowController(
    TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
    buildWindow();
}

// The termination hold is released first, so that it can't outlast the sheet. The dialog was
// created without a parent, so it has to be deleted here; its widgets go with it, and so do the
// callbacks in it that capture `this`.
TVKLibraryLocationWindowController::~TVKLibraryLocationWindowController()
{
    holdTermination(false);
    if (m_openPanel) {
        m_openPanel->deleteLater();
    }
    delete m_window.data();
}

platform::widgets::OpenPanel *TVKLibraryLocationWindowController::openPanel() const
{
    return m_openPanel.data();
}

void TVKLibraryLocationWindowController::setWritableFolderCheckForTesting(
    std::function<bool(const QString &)> check)
{
    writableFolderCheckForTesting() = std::move(check);
}

void TVKLibraryLocationWindowController::setAnimationDurationForTesting(int milliseconds)
{
    g_animationDuration = milliseconds;
}

void TVKLibraryLocationWindowController::buildWindow()
{
    auto *window = new LocationDialog([this] { cancel(); });
    window->setObjectName(u"LibraryLocationWindow"_s);
    window->setWindowTitle(u"Location"_s);
    m_window = window;

    m_checkbox = new QCheckBox(u"Keep the library in Tamsel’s Libraries folder"_s, window);
    m_checkbox->setObjectName(u"checkbox"_s);
    // The path control is a child of this frame, so hiding or showing the frame takes the path
    // along. The layout methods therefore touch only the frame.
    m_box = new QFrame(window);
    m_box->setObjectName(u"box"_s);
    m_box->setFrameShape(QFrame::StyledPanel);
    m_pathControl = new QLMNoClickPathControl(m_box);
    m_pathControl->setObjectName(u"pathControl"_s);
    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(6, 4, 6, 4);
    boxLayout->addWidget(m_pathControl);
    m_chooseLocationButton = new QPushButton(u"Choose Location…"_s, window);
    m_chooseLocationButton->setObjectName(u"chooseLocationButton"_s);
    m_okButton = new QPushButton(u"OK"_s, window);
    m_okButton->setObjectName(u"okButton"_s);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(u"Cancel"_s, window);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    m_progressIndicator = new TVKKvProgressIndicator(window);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setFixedSize(20, 20);
    m_progressIndicator->hide();

    auto *layout = new QVBoxLayout(window);
    // The three layouts set the height themselves.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(m_checkbox);
    layout->addWidget(m_box);
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addWidget(m_chooseLocationButton);
    chooseRow->addStretch();
    layout->addLayout(chooseRow);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progressIndicator);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);

    // `clicked` fires for the user's clicks but not for `setChecked()`. That lets the factory
    // method preset the box without starting an animated resize.
    connect(m_checkbox, &QCheckBox::clicked, this, [this] { checkboxAction(m_checkbox); });
    connect(m_chooseLocationButton, &QPushButton::clicked, this, [this] { chooseLocation(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { ok(); });
}

// Builds the controller, then fits it to where the library is now. The caller must pass a library
// window with a folder tracker. A null result means that the library's path, or whether it lies in
// the application's folder, could not be determined; the half-built controller and its window are
// destroyed on that return.
std::unique_ptr<TVKLibraryLocationWindowController>
TVKLibraryLocationWindowController::initWithLibraryWindowController(
    TVKLibraryWindowController *libraryWindowController, platform::Error *error)
{
    // Clears what the caller's error held before, so that an old failure isn't taken for one from
    // this call.
    platform::setError(error, {});
    std::unique_ptr<TVKLibraryLocationWindowController> controller(
        new TVKLibraryLocationWindowController(libraryWindowController));
    TVKFileOrFolderTracker *tracker
        = libraryWindowController ? libraryWindowController->libraryFolderTracker() : nullptr;
    QLM_ASSERT(tracker != nullptr, u"tracker expected"_s);
    const QString url = tracker->currentUrlAfterUpdatingWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library URL."_s);
        return nullptr;
    }
    // The containing folder is kept, not the package itself, because folders are what the user
    // picks and what `folderChosen()` compares.
    controller->m_originalPath = parentOf(url);
    bool within = false;
    if (!FileManagerAppSupportFolder::url(url, &within, error)) {
        QLM_ERROR(u"Unable to obtain isWithin."_s);
        return nullptr;
    }
    if (within) {
        controller->m_checkbox->setChecked(true);
        // Set before the resize, which reads it to decide whether OK may be enabled. No path is
        // recorded in this case, so unticking the box first shows the layout with just the choose
        // button.
        controller->m_startedOutAsManagedByTamsel = true;
        controller->resizeToOnlyCheckboxAnimating(false);
    } else {
        controller->m_checkbox->setChecked(false);
        // The present folder counts as already chosen: the path box has something to show, and the
        // open panel starts there.
        controller->m_chosenFolder = controller->m_originalPath;
        controller->m_pathControl->setUrl(QUrl::fromLocalFile(controller->m_originalPath));
        controller->m_pathSet = true;
        controller->resizeToEverythingAnimating(false);
    }
    // Nothing differs from the present location yet, so OK starts disabled whichever layout was
    // picked.
    controller->m_okButton->setEnabled(false);
    return controller;
}

// Ticked needs no path, so only the checkbox remains. Unticked shows the path if one is known, and
// otherwise just the choose button. A path picked earlier survives ticking and unticking, because
// neither clears `m_pathSet`.
void TVKLibraryLocationWindowController::checkboxAction(QObject *sender)
{
    QLM_ASSERT(sender == m_checkbox, u"invalid sender"_s);
    QLM_ASSERT(m_checkbox->checkState() != Qt::PartiallyChecked, u"invalid state"_s);
    if (m_checkbox->isChecked()) {
        resizeToOnlyCheckboxAnimating(true);
    } else if (m_pathSet) {
        resizeToEverythingAnimating(true);
    } else {
        resizeToOnlyChooseButtonAnimating(true);
    }
}

void TVKLibraryLocationWindowController::chooseLocation()
{
    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.resolvesAliases = false;
    options.title = u"Choose Location"_s;
    // Starts in the last chosen folder, or on the desktop when there is none. If the system
    // reports no desktop folder either, the panel's own default directory stands.
    if (m_pathSet) {
        options.directory = m_chosenFolder;
    } else {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (!desktop.isEmpty()) {
            options.directory = desktop;
        }
    }
    if (m_openPanel) {
        m_openPanel->deleteLater();
    }
    m_openPanel = new platform::widgets::OpenPanel(options, this);
    // The panel may answer after this controller is gone, so the callback holds a guarded pointer.
    // Anything but result 1 with at least one path is passed on as a null string, which
    // `folderChosen()` reads as "nothing chosen".
    const QPointer<TVKLibraryLocationWindowController> guard(this);
    m_openPanel->beginSheetModalForWindow(m_window, [guard](int result, const QStringList &paths) {
        if (guard) {
            guard->folderChosen(result == 1 && !paths.isEmpty() ? paths.first() : QString());
        }
    });
}

// Takes the panel's answer. A cancelled panel or a folder without write access leaves the earlier
// choice, the layout and the state of OK as they were, since the fields change only after both
// checks.
void TVKLibraryLocationWindowController::folderChosen(const QString &folder)
{
    if (m_openPanel) {
        // Still inside the panel's own finished signal: it goes at the next turn.
        m_openPanel->deleteLater();
        m_openPanel.clear();
    }
    if (folder.isNull()) {
        return;
    }
    if (!userMayWriteInto(folder)) {
        platform::Alerts::beginSheet(AlertCustom::rawInformationalAlertWithMessage(
                                         u"No write access"_s,
                                         u"You do not have write access to the chosen folder."_s,
                                         u"OK"_s),
                                     m_window, [](int) {});
        return;
    }
    // Both sides of the comparison below are standardized, so two spellings of one folder don't
    // count as a change. With the library in "/home/ann", picking "/home/ann" leaves OK disabled,
    // while picking "/data" enables it.
    m_chosenFolder = platform::Paths::standardizedPath(folder);
    m_pathControl->setUrl(QUrl::fromLocalFile(m_chosenFolder));
    m_pathSet = true;
    m_pathChanged = m_chosenFolder != m_originalPath;
    resizeToEverythingAnimating(true);
}

void TVKLibraryLocationWindowController::cancel()
{
    if (m_moving || m_ended) {
        return;
    }
    endSheet();
}

// Ends the sheet once, however many routes lead here. The flag is set before `done()`, whose
// signals may run other code that calls back in. `done()` comes last, and callers return right
// after it without touching members.
void TVKLibraryLocationWindowController::endSheet()
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    holdTermination(false);
    if (m_window) {
        m_window->done(0);
    }
}

// For failures before the move begins, which is what makes the advice text true. The alert comes
// first and the sheet ends once it has been answered, so callers only have to return.
void TVKLibraryLocationWindowController::failAndEnd(const QString &message,
                                                    const platform::Error &error,
                                                    const QString &what, const QString &subject)
{
    QLM_ERROR(message + error.description());
    AlertCustom::Failure failure;
    failure.message = what;
    failure.error = error;
    failure.subject = subject;
    failure.access = ErrorCustom::Access::Read;
    failure.advice = u"The library was not moved."_s;
    AlertCustom::failureModalAlert(failure);
    endSheet();
}

// Uses the window's title as the name. It is empty when the library window is gone, so the alert
// texts have to cope with a missing name.
QString TVKLibraryLocationWindowController::libraryName() const
{
    const TVKLibraryWindowController *controller = m_libraryWindowController.data();
    return controller && controller->window() ? controller->window()->windowTitle() : QString();
}

// `ok()` disables the controls before the background copy; the sheet ends with the move, so
// nothing has to enable them again. The list type is spelled out because the pointers have
// different widget types.
void TVKLibraryLocationWindowController::setControlsEnabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_checkbox, m_pathControl, m_chooseLocationButton, m_cancelButton, m_okButton}) {
        widget->setEnabled(enabled);
    }
}

// Passes on changes only. `endSheet()` and the destructor both release, and the second release
// stops at the comparison, so this sheet can't undo a hold that it doesn't have.
void TVKLibraryLocationWindowController::holdTermination(bool hold)
{
    if (hold == m_holdsTermination) {
        return;
    }
    m_holdsTermination = hold;
    if (TVKAppLevelTerminationHolder *delegate = TVKAppLevelTerminationHolder::sharedHolder()) {
        delegate->setDisallowTermination(hold);
    }
}

// Collects what the two lists store for the library while it is still at `url`. Null data
// afterwards means that there is nothing to carry over for that list. On failure the sheet has
// already been ended, so the caller must simply return.
bool TVKLibraryLocationWindowController::readEntries(const QString &url, Entries *entries)
{
    platform::Error error;
    bool listed = false;
    if (!TVKFileLibrariesFileGlobal::exists(&listed, url, &error, &entries->fileMenu)) {
        failAndEnd(u"Unable to determine file menu status. Error: "_s, error,
                   u"The libraries of the File menu could not be read."_s, u"list of libraries"_s);
        return false;
    }
    if (!TVKStartupLibrariesFileGlobal::exists(&listed, url, &error, &entries->startup)) {
        failAndEnd(u"Unable to determine shows on startup status. Error: "_s, error,
                   u"The libraries opened at start-up could not be read."_s,
                   u"list of libraries"_s);
        return false;
    }
    return true;
}

// Writes the saved entries back under the new path and skips a list whose data is null. Returns
// false if either write fails. Both failures are logged, but `failure` keeps the first: if both
// lists fail, the user sees the File menu's error.
bool TVKLibraryLocationWindowController::entriesFollow(const Entries &entries, const QString &url,
                                                       platform::Error *failure)
{
    // Each list on its own: one that cannot be written must not keep the other from following.
    bool followed = true;
    platform::Error error;
    if (!entries.fileMenu.isNull()
        && !TVKFileLibrariesFileGlobal::replaceInFileLibrariesFileItemWithData(entries.fileMenu,
                                                                               url, &error)) {
        QLM_ERROR(u"Unable to add back into file libraries. Error: "_s + error.description());
        platform::setError(failure, error);
        followed = false;
    }
    if (!entries.startup.isNull()
        && !TVKStartupLibrariesFileGlobal::replaceInStartupLibrariesFileItemWithData(
            entries.startup, url, &error)) {
        QLM_ERROR(u"Unable to add back into startup libraries. Error: "_s + error.description());
        if (followed) {
            platform::setError(failure, error);
        }
        followed = false;
    }
    return followed;
}

// Every check that can fail without consequences comes before `m_moving` is set: finding the
// library, finding the target folder and reading the lists. Up to that point a failure leaves the
// library and its entries as they were.
void TVKLibraryLocationWindowController::ok()
{
    if (m_moving || m_ended) {
        return;
    }
    TVKLibraryWindowController *libraryWindowController = m_libraryWindowController.data();
    TVKFileOrFolderTracker *tracker
        = libraryWindowController ? libraryWindowController->libraryFolderTracker() : nullptr;
    QLM_ASSERT(tracker != nullptr, u"tracker expected"_s);
    platform::Error error;
    // Asked again instead of reusing the path from when the sheet opened, since the package may
    // have been moved or renamed meanwhile.
    const QString url = tracker->currentUrlAfterUpdatingWithError(&error);
    if (url.isEmpty()) {
        failAndEnd(u"Unable to obtain library URL. Error: "_s, error,
                   u"%1 could not be found."_s.arg(AlertCustom::theLibrary(libraryName(), true)),
                   u"library"_s);
        return;
    }
    const QString packageName = platform::FileSystem::lastPathComponent(url);
    QString destinationFolder;
    if (m_checkbox->isChecked()) {
        destinationFolder = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
        if (destinationFolder.isEmpty()) {
            failAndEnd(u"Unable to obtain libraries folder. Error: "_s, error,
                       u"Tamsel's Libraries folder could not be made."_s, u"folder"_s);
            return;
        }
    } else {
        QLM_ASSERT(!m_chosenFolder.isEmpty(), u"url expected"_s);
        destinationFolder = m_chosenFolder;
    }
    // The package keeps its name and only the folder changes: "/home/ann/Books.lib" with "/data"
    // chosen becomes "/data/Books.lib".
    const QString destination = destinationFolder + u'/' + packageName;

    Entries entries;
    if (!readEntries(url, &entries)) {
        return;
    }
    // From here Cancel, Escape and another OK do nothing until `moveEnded()` clears the flag.
    m_moving = true;
    holdTermination(true);
    // The rename decides: device numbers would call a bind mount one file system, and the copy
    // across it would then run here, with the window frozen and no spinner.
    platform::Error moveError;
    QString leftOver;
    const QString renamedUrl = libraryWindowController->moveLibraryToUrl(
        destination, &moveError, platform::FileSystem::BetweenFileSystems::Refuse, &leftOver);
    // Only a POSIX EXDEV error, the system's answer to a rename across file systems, leads on to
    // the copy. Success and other errors, such as EACCES, are final and are handled at once, with
    // no spinner to stop.
    if (!renamedUrl.isEmpty() || moveError.domain != platform::ErrorDomain::Posix
        || moveError.code != EXDEV) {
        moveEnded(renamedUrl, moveError, leftOver, entries, false);
        return;
    }
    setControlsEnabled(false);
    m_progressIndicator->show();
    m_progressIndicator->startAnimation();
    const QPointer<TVKLibraryLocationWindowController> guard(this);
    const QPointer<TVKLibraryWindowController> owner(libraryWindowController);
    // The worker does only the move; its results and the entries travel by value to the main
    // thread. `guard` passes through the worker untested and is checked only back there. If
    // `owner` is gone, the empty path is treated as a failed move.
    platform::Dispatch::globalAsync([guard, owner, destination, entries] {
        platform::Error copyError;
        QString copyLeftOver;
        // The window controller lives as long as the sheet on its window, which ends only here.
        const QString finalUrl = owner
            ? owner->moveLibraryToUrl(destination, &copyError,
                                      platform::FileSystem::BetweenFileSystems::Copy, &copyLeftOver)
            : QString();
        // The lists are the main thread's.
        platform::Dispatch::mainAsync([guard, finalUrl, copyError, copyLeftOver, entries] {
            if (guard) {
                guard->moveEnded(finalUrl, copyError, copyLeftOver, entries, true);
            }
        });
    });
}

// Handles the end of both routes; `animated` tells whether the spinner is running. An empty
// `finalUrl` means that the move failed. Otherwise the lists are updated first, and then come the
// cases of remains at the old place, lists that didn't follow, and full success.
void TVKLibraryLocationWindowController::moveEnded(const QString &finalUrl,
                                                   const platform::Error &moveError,
                                                   const QString &leftOver, const Entries &entries,
                                                   bool animated)
{
    // The shared ending for outcomes that need an alert. The spinner stops at once so that it
    // doesn't turn behind the alert, and the termination hold lasts until the alert is answered,
    // since `endSheet()` releases it. `tell` runs before this returns, so the callers may capture
    // locals by reference.
    const auto stopAndEnd = [this, animated](const std::function<void()> &tell) {
        if (animated) {
            m_progressIndicator->stopAnimationImmediately();
        }
        m_moving = false;
        tell();
        endSheet();
    };
    if (finalUrl.isEmpty()) {
        // The library is whole where it was, and its entries still name it there.
        stopAndEnd([&] {
            QLM_ERROR(u"Unable to move library. Error: "_s + moveError.description());
            AlertCustom::Failure failure;
            failure.message = u"%1 could not be moved to the chosen folder."_s.arg(
                AlertCustom::theLibrary(libraryName(), true));
            failure.error = moveError;
            // Mostly the place it goes to says no: gone, not writable, full.
            failure.subject = u"folder"_s;
            failure.advice = u"It is whole where it was, and stays open from there."_s;
            AlertCustom::failureModalAlert(failure);
        });
        return;
    }
    // `finalUrl` holds the whole library, also when the original could not be removed whole.
    platform::Error listsError;
    const bool listsFollowed = entriesFollow(entries, finalUrl, &listsError);
    // Prepared up front because two branches below may show it. It goes unused when both lists
    // followed.
    AlertCustom::Failure listsFailure;
    listsFailure.message = u"The File menu and the start-up list could not follow the library to "
                           u"its new place."_s;
    listsFailure.error = listsError;
    listsFailure.subject = u"list of libraries"_s;
    listsFailure.advice
        = u"The library is open at %1; Library > Open at Startup and Library > "
          u"Show in File Menu list it there again."_s.arg(AlertCustom::quoted(finalUrl));
    // Both problems can occur together. The remains are reported first, and the lists' failure
    // follows as a second alert before the sheet ends.
    if (!leftOver.isEmpty()) {
        stopAndEnd([&] {
            AlertCustom::modalAlertWithMessage(
                u"The library could not be removed whole from where it was"_s,
                u"The whole library is now at %1 and stays open from there. What is left of the "
                u"original, which Tamsel no longer uses, is at %2."_s.arg(
                    AlertCustom::quoted(finalUrl), AlertCustom::quoted(leftOver)));
            if (!listsFollowed) {
                AlertCustom::failureModalAlert(listsFailure);
            }
        });
        return;
    }
    if (!listsFollowed) {
        stopAndEnd([&] { AlertCustom::failureModalAlert(listsFailure); });
        return;
    }
    if (!animated) {
        m_moving = false;
        endSheet();
        return;
    }
    const QPointer<TVKLibraryLocationWindowController> guard(this);
    // Here the sheet ends from the spinner's callback. `m_moving` stays set until then, so Cancel
    // can't end the sheet early.
    m_progressIndicator->stopAnimationWithBlock([guard] {
        if (guard) {
            guard->m_moving = false;
            guard->endSheet();
        }
    });
}

// OK is enabled only if the library started outside the Libraries folder. For one already there,
// unticking and ticking again leads back to a disabled OK, because there would be nothing to move.
void TVKLibraryLocationWindowController::resizeToOnlyCheckboxAnimating(bool animate)
{
    m_box->hide();
    m_chooseLocationButton->hide();
    resizeToContentViewHeight(kCheckboxOnlyHeight, animate);
    m_okButton->setEnabled(!m_startedOutAsManagedByTamsel);
}

// Reached only for a library that started in the Libraries folder and has no path picked yet. OK
// must stay disabled, because `ok()` expects a chosen folder when the box is unticked.
void TVKLibraryLocationWindowController::resizeToOnlyChooseButtonAnimating(bool animate)
{
    resizeToContentViewHeight(kChooseButtonHeight, animate);
    m_box->hide();
    m_chooseLocationButton->show();
    m_okButton->setEnabled(false);
}

// OK depends on the path alone. After ticking and unticking the box, it is enabled again only if
// the picked folder differs from the original one.
void TVKLibraryLocationWindowController::resizeToEverythingAnimating(bool animate)
{
    resizeToContentViewHeight(kEverythingHeight, animate);
    m_box->show();
    m_chooseLocationButton->show();
    m_okButton->setEnabled(m_pathChanged);
}

// `m_contentViewHeight` takes the target height at once, even while the window is still on its way
// there.
void TVKLibraryLocationWindowController::resizeToContentViewHeight(int height, bool animate)
{
    // A QDialog's geometry is its content: the title bar is the window manager's, outside it.
    m_contentViewHeight = height;
    const QSize size(kWidth, height);
    // Two animations must not drive the same size. The new one starts from the window's current
    // size, so a quick second click carries on from wherever the first had got to.
    if (m_animation) {
        m_animation->stop();
        delete m_animation.data();
    }
    // Set before resizing, because Qt clamps a resize to these limits. The width stays between 450
    // and 600, while the height is left free for the three layouts.
    m_window->setMinimumSize(450, 0);
    m_window->setMaximumSize(600, QWIDGETSIZE_MAX);
    if (!animate || g_animationDuration <= 0) {
        m_window->resize(size);
        return;
    }
    auto *animation = new QPropertyAnimation(m_window, "size", this);
    animation->setDuration(g_animationDuration);
    animation->setStartValue(m_window->size());
    animation->setEndValue(size);
    m_animation = animation;
    // The animation deletes itself when it finishes, so no completion handler is needed to clean
    // it up.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
