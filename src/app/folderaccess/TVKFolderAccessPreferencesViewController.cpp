/*
 * Shows the folders the user has granted as a column of rows and lets them add or remove one.
 * Three things have to stay in step: the stored entries, the controllers in m_rowViewControllers
 * and the views in the rows container. Adding and removing both change the store first and touch
 * the rows only when that succeeded. After construction the list is not left empty, because a
 * single add row stands in when no folder is granted. Growing and shrinking rows come back through
 * rowAnimationFrame(), which resizes the window to match.
 */
#include "app/folderaccess/TVKFolderAccessPreferencesViewController.h"

#include "app/folderaccess/TVKFolderAccessAddNewFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessPreferencesNotificationObserver.h"
#include "app/preferences/TVKPreferencesWindowController.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/QuestionButton.h"
#include "controls/RowsScrollView.h"
#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"
#include "sheets/EditorSheetViews.h"
#include "storage/AlertCustom.h"
#include "storage/widgets/WindowQLMScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Row controllers are held as plain QObject pointers because the two row classes share one list,
// so the view has to be found by casting. Null or an object of another class gives null, and the
// callers pass the result straight on to the rows container.
TVKFullAndIntrinsicHeightView *viewOfRow(QObject *row)
{
    if (auto *folderRow = qobject_cast<TVKFolderAccessFolderRowViewController *>(row)) {
        return folderRow->view();
    }
    if (auto *addRow = qobject_cast<TVKFolderAccessAddNewFolderRowViewController *>(row)) {
        return addRow->view();
    }
    return nullptr;
}

TVKAppLevelFolderAccessSecurityScopedBookmarksHelper *store()
{
    return TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::sharedInstance();
}

// The delegate of the pane's open panel while the pane and its observer hold one.
const TVKFolderAccessPreferencesOpenPanelDelegate *
openPanelDelegateOf(const QPointer<TVKFolderAccessPreferencesViewController> &pane)
{
    // Both tests are needed. While the pane is being destroyed its QPointer can still be set
    // although the observer has already been reset.
    return pane && pane->observer() ? pane->observer()->openPanelDelegate() : nullptr;
}

// The granted folders live in Tamsel's settings (defaults.plist): a full or read-only disk, or
// a stored list that cannot be read, keeps them from changing.
// Without an error the folder itself was the cause: `withoutCause` says how.
AlertCustom::Failure grantsFailure(const QString &message, const platform::Error &error,
                                   const QString &withoutCause)
{
    AlertCustom::Failure failure;
    failure.message = message;
    failure.error = error;
    failure.subject = QStringLiteral("settings file");
    // With a null error the advice reads, for example, "The folder could not be reached. The
    // granted folders are as they were."; with a real error only the second sentence remains,
    // since the error itself gives the cause.
    failure.advice = (error.isNull() ? withoutCause + u' ' : QString())
        + QStringLiteral("The granted folders are as they were.");
    return failure;
}

} // namespace

// The order of the steps matters: the observer is given the pane only once its widgets exist, and
// the rows must be in the container before its intrinsic height is read for the first size. Here
// the view itself is resized, not a window; later height changes go through
// setSelfViewWindowHeightCorrespondingToRowsContainerHeight().
TVKFolderAccessPreferencesViewController::TVKFolderAccessPreferencesViewController(
    TVKPreferencesWindowController *preferencesWindowController)
    : m_preferencesWindowController(preferencesWindowController)
    , m_lightColor(QColor::fromRgbF(0, 0, 0, 0))
    , m_darkColor(QColor::fromRgbF(0, 0, 0, 0.04f))
{
    buildView();
    m_observer = std::make_unique<TVKFolderAccessPreferencesNotificationObserver>(this);
    refreshRowsContainer();
    m_view->resize(
        kViewWidth,
        int(selfViewHeightCorrespondingToRowsContainerHeight(m_rowsContainer->intrinsicHeight())));
}

TVKFolderAccessPreferencesViewController::~TVKFolderAccessPreferencesViewController()
{
    // Registrations end before the rows and the view go.
    m_observer.reset();
    // The rows are also QObject children of the pane. Deleting one takes it out of the child list,
    // so the base destructor does not delete it a second time.
    qDeleteAll(m_rowViewControllers);
    m_rowViewControllers.clear();
    // The view has no parent when it is built, so the pane deletes it. If a window took it over
    // and has already destroyed it, the QPointer is null and this does nothing.
    delete m_view;
}

TVKPreferencesWindowController *
TVKFolderAccessPreferencesViewController::preferencesWindowController() const
{
    return m_preferencesWindowController;
}

// Creates the widget tree under a parentless m_view, so that deleting the view takes the header,
// the scroll view and the question dialog with it. The rows container stays empty here and is
// filled by refreshRowsContainer().
void TVKFolderAccessPreferencesViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("FolderAccessPreferencesView"));

    auto *explanation = new QLabel(
        QStringLiteral("Tamsel shows previews of your files, and finds files that were moved, "
                       "inside the folders listed here."),
        m_view);
    explanation->setObjectName(QStringLiteral("explanationLabel"));
    explanation->setWordWrap(true);
    m_questionButton = new QuestionButton(m_view);
    m_questionButton->setObjectName(QStringLiteral("questionButton"));
    m_questionButton->setToolTip(QStringLiteral("Why does Tamsel need access to folders?"));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(explanation, 1);
    header->addWidget(m_questionButton, 0, Qt::AlignTop);

    m_rowsContainer = new TVKRowsContainer;
    m_rowsContainer->setObjectName(QStringLiteral("rowsContainer"));
    m_scrollView = EditorSheetViews::makeRowsScrollView(QStringLiteral("scrollView"),
                                                        m_rowsContainer, m_view);
    // Unlike the sheets' scroll views, the pane's always shows its scroll bar.
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // QScrollArea::setWidget() turns this property on for the widget it receives, so it is
    // switched off after the container has been handed over; set earlier, it could be overwritten.
    m_rowsContainer->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    layout->addLayout(header);
    // The stretch of 1 gives the scroll view the height left over by the header, so a taller
    // window shows more rows.
    layout->addWidget(m_scrollView, 1);

    m_questionWindow = new QDialog(m_view);
    m_questionWindow->setObjectName(QStringLiteral("questionWindow"));
    m_questionWindow->setWindowTitle(QStringLiteral("Folder Access"));
    auto *text = new QLabel(
        QStringLiteral(
            "Every file in a library is found again through a bookmark of its own. Two things "
            "need more than that: a preview of a file, and a new bookmark for a file that was "
            "moved and is found again by its last known path. Tamsel does both only for files "
            "inside the folders you list in this pane.\n\nAdd the folders in which you keep "
            "the files of your libraries. You can remove a folder at any time; the files "
            "themselves are never changed."),
        m_questionWindow);
    text->setWordWrap(true);
    text->setFixedWidth(380);
    auto *close = new QPushButton(QStringLiteral("OK"), m_questionWindow);
    close->setObjectName(QStringLiteral("questionWindowCloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { questionWindowClose(); });
    auto *sheetLayout = new QVBoxLayout(m_questionWindow);
    sheetLayout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    sheetLayout->addLayout(buttons);

    // Lays the view out once, so that the scroll view's distances to the edges are known.
    m_view->resize(kViewWidth, 300);
    // The height of 300 is provisional, and the constructor replaces it once the rows are known.
    // The width is already the one the constructor uses, so the word-wrapped explanation breaks
    // its lines as it will later.
    layout->activate();
}

// Takes over the new list and disposes of the controllers that are not in it; one found in both
// lists survives. Deletion is deferred because the call can come from a click on a button of the
// very row that is dropped, and because callers still exchange the views in the container
// afterwards.
void TVKFolderAccessPreferencesViewController::setRowViewControllers(const QList<QObject *> &rows)
{
    for (QObject *old : std::as_const(m_rowViewControllers)) {
        if (!rows.contains(old)) {
            old->deleteLater();
        }
    }
    m_rowViewControllers = rows;
}

// Makes new controllers for the stored entries instead of matching old ones, so pointers to
// earlier rows must not be kept across a call. The window's height is not adjusted here; a caller
// with a visible window does that itself.
void TVKFolderAccessPreferencesViewController::refreshRowsContainer()
{
    QList<QObject *> rows;
    const QList<TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::Entry> entries
        = store()->storedEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        TVKFolderAccessFolderRowViewController *row = newFolderRowViewController();
        row->setPath(entries.at(i).path);
        row->setBookmarkData(entries.at(i).bookmarkData);
        // Only the last row offers the plus button: with three entries the rows get false, false
        // and true.
        row->plusButton()->setVisible(i == entries.size() - 1);
        rows.append(row);
    }
    if (rows.isEmpty()) {
        rows.append(newAddNewFolderRowViewController());
    }
    setRowViewControllers(rows);
    updateColorsOfRowViewControllers();
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (QObject *row : std::as_const(rows)) {
        views.append(viewOfRow(row));
    }
    m_rowsContainer->resetWithRows(views);
}

TVKFolderAccessFolderRowViewController *
TVKFolderAccessPreferencesViewController::newFolderRowViewController()
{
    auto *row = new TVKFolderAccessFolderRowViewController(m_darkColor, m_lightColor);
    // Makes the pane the owner, so a row that never reaches m_rowViewControllers is still deleted
    // with it.
    row->setParent(this);
    return row;
}

TVKFolderAccessAddNewFolderRowViewController *
TVKFolderAccessPreferencesViewController::newAddNewFolderRowViewController()
{
    auto *row = new TVKFolderAccessAddNewFolderRowViewController(m_darkColor);
    row->setParent(this);
    return row;
}

// Colours are worked out again for the whole list because one change shifts the rows after it:
// when the second of three rows goes, the third moves from position 2 to 1 and turns from dark to
// light. An add row is skipped, as it got its one colour when it was created.
void TVKFolderAccessPreferencesViewController::updateColorsOfRowViewControllers()
{
    QList<TVKSetBackgroundProtocol *> rows;
    for (QObject *row : std::as_const(m_rowViewControllers)) {
        if (auto *folderRow = qobject_cast<TVKFolderAccessFolderRowViewController *>(row)) {
            rows.append(folderRow);
        }
    }
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(rows, 0, 1);
}

double TVKFolderAccessPreferencesViewController::selfViewHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight) const
{
    return EditorSheetViews::sheetHeightForRows(m_view, m_scrollView, rowsContainerHeight);
}

void TVKFolderAccessPreferencesViewController::
    setSelfViewWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight)
{
    // Without a window controller, or once it is destroyed, the window that holds the view is
    // used.
    QWidget *window = m_preferencesWindowController ? m_preferencesWindowController->window()
                                                    : m_view->window();
    if (!window) {
        return;
    }
    const double titleBarAndToolbarHeight = WindowYUpFrame::titleBarAndToolbarHeight(window);
    QLM_ASSERT(titleBarAndToolbarHeight > 0,
               QStringLiteral("positive titlebar and toolbar height expected"));
    const YUpRect old = WindowYUpFrame::frame(window);
    YUpRect frame = old;
    frame.height = titleBarAndToolbarHeight
        + selfViewHeightCorrespondingToRowsContainerHeight(rowsContainerHeight);
    // In this frame y is the bottom edge and grows upwards, so y has to fall by as much as the
    // height rises for the top to stay put. With y 400 and height 300 the top is at 700; a new
    // height of 340 gives y 360, and the top is still at 700.
    frame.y = old.y - (frame.height - old.height);
    WindowYUpFrame::setFrame(window,
                             WindowQLMScreenFit::fitFrameToScreenVerticallyOnly(window, frame));
}

// Names the window the sheet is attached to, not the dialog. The completion given in
// questionButtonClicked() then hides the dialog; it ignores the result code, so the 0 has no
// meaning there.
void TVKFolderAccessPreferencesViewController::questionWindowClose()
{
    if (QWidget *window = m_view ? m_view->window() : nullptr) {
        platform::widgets::Sheet::end(window, 0);
    }
}

void TVKFolderAccessPreferencesViewController::questionButtonClicked()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    // A widget without a parent is its own window, so window == m_view means that the pane has not
    // been placed in a window yet. A second sheet is not begun while one is attached.
    if (!window || window == m_view || platform::widgets::Sheet::hasAttachedSheet(window)) {
        return;
    }
    // The dialog is a child of the view and can be destroyed before the completion runs, hence the
    // guarded pointer.
    QPointer<QDialog> sheet = m_questionWindow;
    platform::widgets::Sheet::begin(window, m_questionWindow, [sheet](int) {
        if (sheet) {
            sheet->hide();
        }
    });
}

// Starts the asynchronous half of adding a folder: it returns once the sheet is begun, and the
// choice arrives later in the completion below. Pane and row may be gone by then, so both are held
// through guarded pointers.
void TVKFolderAccessPreferencesViewController::plusButtonClickedInRow(QObject *row)
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (!window || window == m_view || platform::widgets::Sheet::hasAttachedSheet(window)) {
        QLM_ERROR(QStringLiteral("Warning. No window, or attached sheet. Should never happen."));
        return;
    }
    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.resolvesAliases = false;
    options.treatsPackagesAsDirectories = false;
    options.directory = platform::Paths::realHomeFolder();
    options.prompt = QStringLiteral("Give Access");
    auto *panel = new platform::widgets::OpenPanel(options, this);
    panel->setObjectName(QStringLiteral("folderAccessOpenPanel"));
    // The delegate must be in place before the panel asks its first question, because the hooks
    // below refuse paths while there is none.
    m_observer->setOpenPanelDelegate(
        std::make_unique<TVKFolderAccessPreferencesOpenPanelDelegate>());
    m_openPanel = panel;

    // The delegate goes when the sheet ends, and with the pane, while the panel lives on until
    // its deferred deletion: the hooks find it through the pane at every question, and refuse
    // once it is gone.
    QPointer<TVKFolderAccessPreferencesViewController> guard(this);
    panel->setShouldEnableUrl([guard](const QString &path) {
        const TVKFolderAccessPreferencesOpenPanelDelegate *delegate = openPanelDelegateOf(guard);
        return delegate && delegate->shouldEnableUrl(path);
    });
    panel->setValidateUrl([guard](const QString &path, platform::Error *error) {
        const TVKFolderAccessPreferencesOpenPanelDelegate *delegate = openPanelDelegateOf(guard);
        return delegate && delegate->validateUrl(path, error);
    });

    QPointer<QObject> sender(row);
    panel->beginSheetModalForWindow(window,
                                    [guard, sender, panel](int result, const QStringList &paths) {
                                        // The panel and its delegate go once the sheet has ended.
                                        panel->deleteLater();
                                        if (!guard) {
                                            return;
                                        }
                                        // Released before the result is looked at, so that
                                        // cancelling the panel drops the delegate too.
                                        guard->m_observer->setOpenPanelDelegate(nullptr);
                                        // A result of 0 means no choice was made. If the row was
                                        // replaced while the panel was open, the chosen folder is
                                        // dropped and nothing is stored.
                                        if (result == 0 || !sender) {
                                            return;
                                        }
                                        guard->addFolderChosenInOpenPanel(sender, paths);
                                    });
}

// Expects exactly one row on show and serves both directions: add row to first folder, and last
// folder back to add row. The old controller is only scheduled for deletion, so it still exists
// while the container exchanges the views.
void TVKFolderAccessPreferencesViewController::replaceOnlyRowWith(QObject *row)
{
    setRowViewControllers({row});
    updateColorsOfRowViewControllers();
    m_rowsContainer->replaceSingleRowWithRow(viewOfRow(row));
}

void TVKFolderAccessPreferencesViewController::addFolderChosenInOpenPanel(QObject *row,
                                                                          const QStringList &urls)
{
    if (urls.size() != 1) {
        QLM_ERROR(QStringLiteral("One and only one file expected from open dialog."));
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const QString &url = urls.constFirst();
    QByteArray data;
    platform::Error error;
    // The store is written before any row is made, so a failure leaves the pane as it was. On
    // success `data` holds the bookmark that the row keeps, and by which minusButtonClickedInRow()
    // later finds the entry to remove.
    if (!store()->addUrl(url, &data, &error)) {
        QLM_ERROR(u"Unable to add URL for quick look access: " + url);
        AlertCustom::failureModalAlert(
            grantsFailure(QStringLiteral("Access to the folder %1 could not be stored.")
                              .arg(AlertCustom::quoted(platform::Paths::standardizedPath(url))),
                          error, QStringLiteral("The folder could not be reached.")));
        return;
    }
    if (m_rowViewControllers.isEmpty()) {
        QLM_ERROR(QStringLiteral("At least one row view controller expected."));
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    TVKFolderAccessFolderRowViewController *newRow = newFolderRowViewController();
    newRow->setPath(platform::Paths::standardizedPath(url));
    newRow->setBookmarkData(data);

    if (qobject_cast<TVKFolderAccessAddNewFolderRowViewController *>(row)) {
        QLM_ASSERT(m_rowViewControllers.size() == 1 && m_rowViewControllers.constFirst() == row,
                   QStringLiteral("invalid count or class"));
        replaceOnlyRowWith(newRow);
        return;
    }
    auto *sender = qobject_cast<TVKFolderAccessFolderRowViewController *>(row);
    QLM_ASSERT(
        qobject_cast<TVKFolderAccessFolderRowViewController *>(m_rowViewControllers.constFirst()),
        QStringLiteral("invalid count or class"));
    QLM_ASSERT(sender && m_rowViewControllers.constLast() == sender, QStringLiteral("invalid row"));
    m_rowViewControllers.append(newRow);
    updateColorsOfRowViewControllers();
    // The new controller is already in the list, so size - 2 is the index of the row that was last
    // before: with two rows and one appended the size is 3 and the index 1, the row whose plus
    // button was clicked.
    m_rowsContainer->addNewRow(newRow->view(), m_rowViewControllers.size() - 2,
                               sender->plusButton());
    // The sender is no longer the last row, and only the last one shows a plus button.
    sender->plusButton()->hide();
    scrollRowsToBottom();
}

// The entry is removed from the store by its bookmark data, not by row position, so a pane that
// has fallen behind the store cannot remove a neighbouring entry by index.
void TVKFolderAccessPreferencesViewController::minusButtonClickedInRow(
    TVKFolderAccessFolderRowViewController *row)
{
    const qsizetype index = m_rowViewControllers.indexOf(row);
    QLM_ASSERT(index >= 0, QStringLiteral("index expected"));
    platform::Error error;
    if (!store()->removeEntryWithBookmarkData(row->bookmarkData(), &error)) {
        AlertCustom::failureModalAlert(
            grantsFailure(QStringLiteral("Access to the folder %1 could not be removed.")
                              .arg(AlertCustom::quoted(row->path())),
                          error, QStringLiteral("It was no longer among them.")));
        // The pane shows what is stored now.
        refreshRowsContainer();
        // The rebuild runs without animation, so no frames arrive to adjust the window, and its
        // height is set here.
        setSelfViewWindowHeightCorrespondingToRowsContainerHeight(
            m_rowsContainer->intrinsicHeight());
        return;
    }
    if (m_rowViewControllers.size() == 1) {
        replaceOnlyRowWith(newAddNewFolderRowViewController());
        return;
    }
    QWidget *fadeIn = nullptr;
    // When the last row goes, the one above inherits the plus button: removing index 2 of three
    // fades in the button of row 1. A list of one has returned above, so index - 1 is valid.
    if (index == m_rowViewControllers.size() - 1) {
        auto *previous = qobject_cast<TVKFolderAccessFolderRowViewController *>(
            m_rowViewControllers.at(index - 1));
        fadeIn = previous->plusButton();
        // Made transparent before it is shown, so the button does not flash at full strength
        // before the fade begins.
        WidgetAlpha::setAlphaValue(fadeIn, 0);
        fadeIn->show();
    }
    m_rowsContainer->removeRowAtIndex(index, fadeIn);
    m_rowViewControllers.removeAt(index);
    // Deferred, since the click being handled comes from this row's own button. The row has left
    // the list, so the destructor's loop does not meet it again.
    row->deleteLater();
    updateColorsOfRowViewControllers();
}

void TVKFolderAccessPreferencesViewController::rowAnimationFrame(
    const platform::Notification &notification)
{
    // The window is resized first, so that the scrolling below works with the viewport height of
    // this frame and not of the previous one.
    setSelfViewWindowHeightCorrespondingToRowsContainerHeight(m_rowsContainer->intrinsicHeight());
    RowsScrollView::followAnimationFrame(notification, m_scrollView, m_rowsContainer);
}

void TVKFolderAccessPreferencesViewController::scrollRowsToBottom()
{
    RowsScrollView::scrollToBottom(m_scrollView, m_rowsContainer);
}
