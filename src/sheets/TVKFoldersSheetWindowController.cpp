/*
 * Runs the sheet that lists, adds and removes a library's folders. Opening it reads the stored
 * list and builds one row per folder, or a single placeholder row when there is none to show. Each
 * change reads the list from disk again, alters it, saves it, and only then touches the rows, so a
 * failed save leaves the rows as they were. Removal uses a row's position as the entry's position,
 * so the row controllers must stay in the order of the stored list. Clicks and animation frames
 * arrive through the notification observer.
 */
#include "sheets/TVKFoldersSheetWindowController.h"

#include "controls/QLMRoundRectButton.h"
#include "controls/RowsScrollView.h"
#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"
#include "sheets/TVKFoldersSheetFolderRowViewController.h"
#include "sheets/TVKFoldersSheetNotificationObserver.h"
#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"
#include "sheets/TVKLeaveMoveCopyWindowController.h"
#include "storage/AlertCustom.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using EditorSheetViews::layOutNow;

namespace {

const QString kFoldersFileName = u"folders.plist"_s;
constexpr int kWindowWidth = 540;

// A function-local static that starts at the class's default; it is shared by all sheets, so a
// change made for testing affects each of them.
double &openPanelFollowUpDelay()
{
    static double delay = TVKFoldersSheetWindowController::kOpenPanelFollowUpDelay;
    return delay;
}

// The list holds plain QObject pointers because the two row classes share no base with a view()
// method. Any other object, or null, gives null.
TVKFullAndIntrinsicHeightView *viewOfRow(QObject *row)
{
    if (auto *folderRow = qobject_cast<TVKFoldersSheetFolderRowViewController *>(row)) {
        return folderRow->view();
    }
    if (auto *addRow = qobject_cast<TVKFoldersSheetAddNewFolderRowViewController *>(row)) {
        return addRow->view();
    }
    return nullptr;
}

void failWithGenericAlert(const QString &message)
{
    QLM_ERROR(message);
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
}

} // namespace

std::unique_ptr<TVKFoldersSheetWindowController>
TVKFoldersSheetWindowController::initWithInnerLibraryViewController(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController, platform::Error *error)
{
    // Clears a leftover error first, so that what the caller finds afterwards comes from this
    // call.
    platform::setError(error, {});
    std::unique_ptr<TVKFoldersSheetWindowController> sheet(
        new TVKFoldersSheetWindowController(innerLibraryViewController));
    // On failure the unique_ptr deletes the partly set up sheet and the caller gets null, with the
    // reason in error if one was reported.
    if (!sheet->refreshRowsContainerWithError(error)) {
        QLM_ERROR(u"Couldn't refresh rows container."_s);
        return nullptr;
    }
    // The height can be measured only now that the rows are in place. It is rounded up so that a
    // fraction does not cut off the last row: 271.2 becomes 272.
    sheet->resize(kWindowWidth,
                  int(std::ceil(sheet->selfWindowFullHeightCorrespondingToRowsContainerHeight(
                      sheet->m_rowsContainer->intrinsicHeight()))));
    layOutNow(sheet.get());
    return sheet;
}

// The light colour is fully transparent and the dark one is black at 4 percent opacity, so both
// let the window's own background show through.
TVKFoldersSheetWindowController::TVKFoldersSheetWindowController(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
    , m_lightColor(QColor::fromRgbF(0, 0, 0, 0))
    , m_darkColor(QColor::fromRgbF(0, 0, 0, 0.04f))
{
    // The widgets come before the observer, since its handlers lead to methods that use the rows
    // container and the scroll view.
    buildWindow();
    m_foldersSheetNotificationObserver
        = std::make_unique<TVKFoldersSheetNotificationObserver>(this);
}

TVKFoldersSheetWindowController::~TVKFoldersSheetWindowController()
{
    // Registrations end before the rows go; an open panel still up goes with its delegate.
    m_foldersSheetNotificationObserver.reset();
    // The rows are also children of the sheet. Deleting them here takes them out of its child
    // list, so QObject's own cleanup does not delete them again.
    qDeleteAll(m_rowViewControllers);
    m_rowViewControllers.clear();
}

void TVKFoldersSheetWindowController::buildWindow()
{
    setObjectName(u"FoldersSheetWindow"_s);
    setWindowTitle(u"Library Folders"_s);

    auto *title = new QLabel(u"Library Folders"_s, this);
    title->setObjectName(u"titleTextField"_s);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *explanation = new QLabel(u"When you import files, you can leave them where they are, "
                                   u"or move or copy them into one of these folders."_s,
                                   this);
    explanation->setObjectName(u"explanationTextField"_s);
    explanation->setWordWrap(true);

    m_rowsContainer = new TVKRowsContainer;
    m_rowsContainer->setObjectName(u"rowsContainer"_s);
    m_rowsContainer->setAutoFillBackground(false);
    m_scrollView = EditorSheetViews::makeRowsScrollView(u"scrollView"_s, m_rowsContainer, this);

    m_okButton = EditorSheetViews::makeButton(u"OK"_s, u"okButton"_s, this);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { ok(m_okButton); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);

    // The scroll view alone has a stretch factor among these items, so extra window height goes to
    // the rows, while the texts and the button keep their size.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    // The sheet's height is set from its rows, not from the layout's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(title);
    layout->addWidget(explanation);
    layout->addWidget(m_scrollView, 1);
    layout->addLayout(buttons);

    // A provisional height that lets the layout settle; once the rows are loaded, the factory
    // method replaces it with the measured one.
    resize(kWindowWidth, 300);
    layOutNow(this);
}

TVKInnerLibraryViewControllerInterface *
TVKFoldersSheetWindowController::innerLibraryViewController() const
{
    return m_innerLibraryViewController.data();
}

QString TVKFoldersSheetWindowController::libraryName() const
{
    const TVKInnerLibraryViewControllerInterface *inner = innerLibraryViewController();
    return inner ? inner->libraryName() : QString();
}

// Asked for anew at each use and null once the inner controller is gone, so callers treat null as
// a failure to read or write.
TVKLibraryWindowControllerWidgetInterface *
TVKFoldersSheetWindowController::libraryWindowController() const
{
    return m_innerLibraryViewController
        ? m_innerLibraryViewController->libraryWindowControllerInterface()
        : nullptr;
}

QWidget *TVKFoldersSheetWindowController::sheetParent() const
{
    return EditorSheetViews::sheetParent(this);
}

// Takes over the new list and schedules for deletion only the controllers missing from it. Going
// from A, B to B, C deletes A and keeps B.
void TVKFoldersSheetWindowController::setRowViewControllers(const QList<QObject *> &rows)
{
    for (QObject *old : std::as_const(m_rowViewControllers)) {
        if (!rows.contains(old)) {
            // Its view may be fading out right now; the container deletes it later, and so do we.
            old->deleteLater();
        }
    }
    m_rowViewControllers = rows;
}

bool TVKFoldersSheetWindowController::refreshRowsContainerWithError(platform::Error *error)
{
    TVKLibraryWindowControllerWidgetInterface *windowController = libraryWindowController();
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper;
    if (windowController) {
        helper
            = windowController
                  ->securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(error);
    }
    // A missing window controller ends here too, as the helper was then never filled; in that case
    // error has not been set by this method.
    if (!helper) {
        QLM_ERROR(u"Error obtaining helper."_s);
        return false;
    }
    QList<QObject *> rows;
    // A folder that cannot be resolved still gets a row, under its old path. Leaving it out would
    // shift the rows below it against the stored entries, and removal by index would hit the wrong
    // one.
    const QStringList paths = helper->numberOfUrls() > 0
        ? helper->resolvedPathsOrOldPathsWhereResolutionFailed()
        : QStringList();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        TVKFoldersSheetFolderRowViewController *row = newFolderRowViewController();
        row->setPath(paths.at(i));
        // Only the last row offers the plus button: with three paths, that is the row at index 2.
        row->plusButton()->setVisible(i == paths.size() - 1);
        rows.append(row);
    }
    if (rows.isEmpty()) {
        TVKFoldersSheetAddNewFolderRowViewController *addRow = newAddNewFolderRowViewController();
        if (helper->isRejected()) {
            // Not "no library folders": the file holds entries that were not read.
            addRow->showThatStoredFoldersCouldNotBeRead();
        }
        rows.append(addRow);
    }
    // The old controllers are only scheduled for deletion here, so they and their views still
    // exist while the container switches to the new rows below.
    setRowViewControllers(rows);
    updateColorsOfRowViewControllers();
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (QObject *row : std::as_const(rows)) {
        views.append(viewOfRow(row));
    }
    m_rowsContainer->resetWithRows(views);
    return true;
}

TVKFoldersSheetFolderRowViewController *
TVKFoldersSheetWindowController::newFolderRowViewController()
{
    auto *row = new TVKFoldersSheetFolderRowViewController(m_darkColor, m_lightColor);
    // The sheet is the parent, so a row that never reaches the list, or has left it, is still
    // destroyed with the sheet at the latest.
    row->setParent(this);
    return row;
}

TVKFoldersSheetAddNewFolderRowViewController *
TVKFoldersSheetWindowController::newAddNewFolderRowViewController()
{
    auto *row = new TVKFoldersSheetAddNewFolderRowViewController(m_darkColor);
    row->setParent(this);
    return row;
}

void TVKFoldersSheetWindowController::updateColorsOfRowViewControllers()
{
    // The placeholder row is left out because it does not implement the background protocol. The 0
    // and 1 passed below are the dark and light values that setBackground expects.
    QList<TVKSetBackgroundProtocol *> rows;
    for (QObject *row : std::as_const(m_rowViewControllers)) {
        if (auto *folderRow = qobject_cast<TVKFoldersSheetFolderRowViewController *>(row)) {
            rows.append(folderRow);
        }
    }
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(rows, 0, 1);
}

// Writes the whole list to the library's folders file. False means that nothing should be changed
// in the rows; the reason, if known, is in error.
bool TVKFoldersSheetWindowController::saveSecurityScopedBookmarksArrayHelper(
    const QLMSecurityScopedBookmarksArrayHelper &helper, platform::Error *error)
{
    platform::setError(error, {});
    TVKLibraryWindowControllerWidgetInterface *windowController = libraryWindowController();
    // A missing window controller and a failed lookup both give an empty string, so one test
    // covers the two.
    const QString url
        = windowController ? windowController->urlForFile(kFoldersFileName, error) : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL."_s);
        return false;
    }
    // Atomic, and refused for a rejected list, whose entries the file still holds.
    if (!helper.writeToFile(url, error)) {
        QLM_ERROR(u"Unable to write array to URL: "_s + url);
        return false;
    }
    return true;
}

double TVKFoldersSheetWindowController::selfWindowFullHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    // The layout must be up to date before measuring, because the result depends on the current
    // sizes of the sheet and the scroll view.
    layOutNow(this);
    return EditorSheetViews::sheetHeightForRows(this, m_scrollView, rowsContainerHeight);
}

void TVKFoldersSheetWindowController::setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    EditorSheetViews::setSheetHeightKeepingTopEdge(
        this, selfWindowFullHeightCorrespondingToRowsContainerHeight(rowsContainerHeight));
}

void TVKFoldersSheetWindowController::ok(QObject *sender)
{
    Q_UNUSED(sender);
    EditorSheetViews::endSheet(this, 0);
}

void TVKFoldersSheetWindowController::reject()
{
    // Dismissing the sheet does the same as OK: each addition or removal was saved when it was
    // made, so there is nothing to cancel.
    ok(this);
}

void TVKFoldersSheetWindowController::plusButtonClickedInRow(QObject *row)
{
    // Only one sheet may be attached at a time. A second panel would replace the delegate held by
    // the observer while the first panel's hooks still point to it.
    if (platform::widgets::Sheet::hasAttachedSheet(this)) {
        failWithGenericAlert(u"Warning. Already attached sheet. Should never happen."_s);
        return;
    }
    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.resolvesAliases = false;
    options.title = u"Add Library Folder"_s;
    auto *panel = new platform::widgets::OpenPanel(options, this);
    panel->setObjectName(u"foldersSheetOpenPanel"_s);
    auto delegate = std::make_unique<TVKFoldersSheetOpenPanelDelegate>();
    // The hooks hold a plain pointer, and moving the unique_ptr into the observer does not change
    // the object's address. It stays valid until the observer drops the delegate.
    const TVKFoldersSheetOpenPanelDelegate *hooks = delegate.get();
    panel->setShouldEnableUrl(
        [hooks](const QString &path) { return hooks->shouldEnableUrl(path); });
    panel->setValidateUrl([hooks](const QString &path, platform::Error *error) {
        return hooks->validateUrl(path, error);
    });
    m_foldersSheetNotificationObserver->setOpenPanelDelegate(std::move(delegate));
    m_foldersSheetNotificationObserver->setOpenPanel(panel);

    // Both the sheet and the clicked row can be destroyed while the panel is open, so the
    // callbacks hold them weakly.
    const QPointer<TVKFoldersSheetWindowController> guard(this);
    const QPointer<QObject> sender(row);
    panel->beginSheetModalForWindow(
        this, [guard, sender, panel](int result, const QStringList &paths) {
            // The panel and its delegate go once the panel's sheet has ended.
            panel->deleteLater();
            if (!guard) {
                return;
            }
            // The panel has ended, so its hooks are no longer needed; the pointer to it is cleared
            // before the delegate behind those hooks is destroyed.
            guard->m_foldersSheetNotificationObserver->setOpenPanel(nullptr);
            guard->m_foldersSheetNotificationObserver->setOpenPanelDelegate(nullptr);
            // The sheet, or the library window with it, may be gone by then.
            platform::Dispatch::mainAfter(openPanelFollowUpDelay(), [guard, sender, result, paths] {
                // The sheet is checked a second time because it may have gone during the delay. A
                // result of 0 means that no folder was chosen.
                if (!guard || result == 0) {
                    return;
                }
                guard->addFolderChosenInOpenPanel(sender, paths);
            });
        });
}

// Reads the list afresh for each change, so the change applies to what the file holds now. When it
// returns nullopt the user has already been told why, so callers simply stop.
std::optional<QLMSecurityScopedBookmarksArrayHelper>
TVKFoldersSheetWindowController::foldersListForChange()
{
    platform::Error error;
    TVKLibraryWindowControllerWidgetInterface *windowController = libraryWindowController();
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper;
    if (windowController) {
        helper
            = windowController
                  ->securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(&error);
    }
    if (!helper) {
        QLM_ERROR(u"Unable to obtain helper. Error: "_s + error.description());
        AlertCustom::failureModalAlert(
            AlertCustom::foldersFileFailure(libraryName(), error, ErrorCustom::Access::Read,
                                            u"The library folders are as they were."_s));
        return std::nullopt;
    }
    if (helper->isRejected()) {
        // Its entries are only on disk: a list stored from here would hold this change alone.
        QLM_ERROR(u"The library folders file holds a malformed entry; library folders cannot be "
                  u"added or removed until it is repaired."_s);
        AlertCustom::Failure failure;
        failure.message = u"The library folders of %1 cannot be changed."_s.arg(
            AlertCustom::theLibrary(libraryName()));
        failure.advice
            = u"Its file folders.plist holds an entry Tamsel cannot read, which would be "
              u"lost. Tamsel keeps the file as it is."_s;
        AlertCustom::failureModalAlert(failure);
        return std::nullopt;
    }
    return helper;
}

void TVKFoldersSheetWindowController::addFolderChosenInOpenPanel(QObject *row,
                                                                 const QStringList &urls)
{
    // The panel allows a single choice, so an empty list or several paths is treated as an
    // internal error.
    if (urls.size() != 1) {
        failWithGenericAlert(u"One and only one file expected from open dialog."_s);
        return;
    }
    // The standardized form is used throughout: for the access check, for the stored entry and for
    // the path shown in the row.
    const QString url = platform::Paths::standardizedPath(urls.constFirst());
    // Imports move and copy files into a library folder: one they cannot write to is refused,
    // by the check the move or copy sheet uses.
    if (!TVKLeaveMoveCopyWindowController::folderIsWritable(url)) {
        showNoWriteAccessAlert();
        return;
    }
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper = foldersListForChange();
    if (!helper) {
        return;
    }
    // The count from before the addition is checked twice: the list must have grown by exactly
    // one, and the rows on screen must match the old number. If adding leaves 2 entries at 2, the
    // method stops before writing.
    const qsizetype count = helper->numberOfUrls();
    if (!helper->addUrlThatIsAlreadyInSandbox(url)) {
        // Its bookmark could not be made: the folder went, or cannot be reached.
        QLM_ERROR(u"Unable to add URL: "_s + url);
        AlertCustom::Failure failure;
        failure.message = u"The folder %1 could not be added."_s.arg(AlertCustom::quoted(url));
        failure.advice = u"Check that it still exists, then choose it again."_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    if (helper->numberOfUrls() != count + 1) {
        failWithGenericAlert(u"Wrong count."_s);
        return;
    }
    platform::Error error;
    // Saving comes before any change to the rows, so if it fails, the file's list and the sheet
    // still agree.
    if (!saveSecurityScopedBookmarksArrayHelper(*helper, &error)) {
        QLM_ERROR(u"Unable to save helper. Error: "_s + error.description());
        AlertCustom::failureModalAlert(
            AlertCustom::foldersFileFailure(libraryName(), error, ErrorCustom::Access::Write,
                                            u"The library folders are as they were."_s));
        return;
    }
    // The folder is stored from here on; the next opening of the sheet shows it whatever
    // happens to the rows now.
    if (m_rowViewControllers.isEmpty()) {
        failWithGenericAlert(u"At least one row view controller expected."_s);
        return;
    }

    // The click came from the placeholder, which is shown only for an empty list. The new folder
    // row takes its place, going from 0 stored folders to 1.
    if (qobject_cast<TVKFoldersSheetAddNewFolderRowViewController *>(row)) {
        if (count != 0) {
            failWithGenericAlert(u"Number not zero."_s);
            return;
        }
        QLM_ASSERT(m_rowViewControllers.size() == 1 && m_rowViewControllers.constFirst() == row,
                   u"invalid count or class"_s);
        TVKFoldersSheetFolderRowViewController *newRow = newFolderRowViewController();
        newRow->setPath(url);
        replaceOnlyRowWith(newRow);
        return;
    }
    // The rows are compared with the old count, since the new folder has no row yet: with two
    // folders stored before, two rows are expected although the list now holds three.
    auto *sender = qobject_cast<TVKFoldersSheetFolderRowViewController *>(row);
    // A row that went while the panel closed counts as rows that no longer mirror the list.
    if (!sender || m_rowViewControllers.size() != count) {
        failWithGenericAlert(u"Mismatch."_s);
        return;
    }
    QLM_ASSERT(
        qobject_cast<TVKFoldersSheetFolderRowViewController *>(m_rowViewControllers.constFirst()),
        u"invalid count or class"_s);
    // Only the last row shows a plus button, so the sender must be that row, and the new row
    // belongs right after it.
    QLM_ASSERT(m_rowViewControllers.constLast() == sender, u"invalid row"_s);
    TVKFoldersSheetFolderRowViewController *newRow = newFolderRowViewController();
    newRow->setPath(url);
    // Appending comes first, so size() - 2 below is the sender's index: two rows become three, and
    // 3 - 2 = 1 is the former last row.
    m_rowViewControllers.append(newRow);
    updateColorsOfRowViewControllers();
    m_rowsContainer->addNewRow(newRow->view(), m_rowViewControllers.size() - 2,
                               sender->plusButton());
    // The new row is now the last one and carries the plus button, so the former last row gives
    // its own up.
    sender->plusButton()->hide();
    scrollRowsToBottom();
}

void TVKFoldersSheetWindowController::showNoWriteAccessAlert()
{
    const platform::Alert alert = AlertCustom::rawInformationalAlertWithMessage(
        u"No write access"_s, u"You do not have write access to the chosen folder."_s, u"OK"_s);
    // The observer keeps the alert while it is shown; the completion handler clears it, unless the
    // sheet has gone by then.
    m_foldersSheetNotificationObserver->setAlert(alert);
    const QPointer<TVKFoldersSheetWindowController> guard(this);
    platform::Alerts::beginSheet(alert, this, [guard](int) {
        if (guard) {
            guard->m_foldersSheetNotificationObserver->setAlert(std::nullopt);
        }
    });
}

void TVKFoldersSheetWindowController::replaceOnlyRowWith(QObject *row)
{
    // The old controller is deleted later, not here, so its view can still take part in the
    // container's replacement of the row.
    setRowViewControllers({row});
    updateColorsOfRowViewControllers();
    m_rowsContainer->replaceSingleRowWithRow(viewOfRow(row));
}

void TVKFoldersSheetWindowController::minusButtonClickedInRow(
    TVKFoldersSheetFolderRowViewController *row)
{
    // The row is found by its pointer, and its position is also the position of its folder in the
    // stored list.
    const qsizetype index = m_rowViewControllers.indexOf(row);
    QLM_ASSERT(index >= 0, u"index expected"_s);
    QLM_ASSERT(!m_rowViewControllers.isEmpty(), u"positive row count expected"_s);
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper = foldersListForChange();
    if (!helper) {
        return;
    }
    // The index is meaningful only if rows and entries match one to one. With 3 rows and 2
    // entries, another folder might be removed, so the method stops before changing anything.
    if (m_rowViewControllers.size() != helper->numberOfUrls()) {
        failWithGenericAlert(u"Row count %1 does not match the count of library folders %2."_s
                                 .arg(m_rowViewControllers.size())
                                 .arg(helper->numberOfUrls()));
        return;
    }
    helper->removeEntryAtIndex(m_rowViewControllers.size() == 1 ? 0 : index);
    platform::Error error;
    // The file is written first; if that fails, the row stays and still stands for a stored
    // folder.
    if (!saveSecurityScopedBookmarksArrayHelper(*helper, &error)) {
        QLM_ERROR(u"Unable to save helper. Error: "_s + error.description());
        AlertCustom::failureModalAlert(
            AlertCustom::foldersFileFailure(libraryName(), error, ErrorCustom::Access::Write,
                                            u"The library folders are as they were."_s));
        return;
    }

    // Removing the last remaining folder leaves the list empty, so the row is exchanged for the
    // placeholder, which keeps a plus button within reach.
    if (m_rowViewControllers.size() == 1) {
        replaceOnlyRowWith(newAddNewFolderRowViewController());
        return;
    }
    QWidget *fadeIn = nullptr;
    // When the bottom row goes, the one above becomes the last and must show the plus button: of
    // three rows, removing index 2 brings it up on index 1. At least two rows exist here, so index
    // - 1 is valid.
    if (index == m_rowViewControllers.size() - 1) {
        auto *previous = qobject_cast<TVKFoldersSheetFolderRowViewController *>(
            m_rowViewControllers.at(index - 1));
        fadeIn = previous->plusButton();
        // Made transparent before it is shown, so the button does not appear at full strength
        // before the container fades it in.
        WidgetAlpha::setAlphaValue(fadeIn, 0);
        fadeIn->show();
    }
    // The container and the controller list are both addressed by the same index, so the two
    // removals must stay paired.
    m_rowsContainer->removeRowAtIndex(index, fadeIn);
    m_rowViewControllers.removeAt(index);
    // Deferred because the call begins with a click on this row's own button, which should not be
    // destroyed while its signal is being handled.
    row->deleteLater();
    updateColorsOfRowViewControllers();
}

void TVKFoldersSheetWindowController::rowAnimationFrame(const platform::Notification &notification)
{
    // The window takes its new height first, so the scroll view follows the frame with its current
    // size. This runs for each frame, which makes the sheet grow or shrink along with the rows.
    setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(m_rowsContainer->intrinsicHeight());
    RowsScrollView::followAnimationFrame(notification, m_scrollView, m_rowsContainer);
}

void TVKFoldersSheetWindowController::scrollRowsToBottom()
{
    RowsScrollView::scrollToBottom(m_scrollView, m_rowsContainer);
}

void TVKFoldersSheetWindowController::setOpenPanelFollowUpDelayForTesting(double seconds)
{
    // A negative value restores the default delay; zero is accepted as it is.
    openPanelFollowUpDelay() = seconds < 0 ? kOpenPanelFollowUpDelay : seconds;
}
