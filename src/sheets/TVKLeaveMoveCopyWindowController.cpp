/*
 * Runs the import sheet that asks whether files stay where they are or are moved or copied into
 * one of the given folders. One box shows one of two views at a time; the two upper radio buttons
 * swap them, and each swap also sets the sheet's height for the new view. Showing the move/copy
 * view rebuilds its rows from the folder list and disables Move and Copy until a row reports that
 * its radio button was clicked. Each closing button, and reject(), ends the sheet with its own
 * return code or Cancel, and selectedFolderURL() gives the folder chosen.
 */
#include "sheets/TVKLeaveMoveCopyWindowController.h"

#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKLeaveMoveCopyFolderRowViewController.h"
#include "storage/widgets/WindowQLMSheetScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using EditorSheetViews::layOutNow;
using EditorSheetViews::makeButton;

namespace {

// The width of both views, and so of the sheet.
constexpr int kViewWidth = 520;

// One check shared by all sheets, created at first use; while it is empty, folderIsWritable() asks
// the system.
std::function<bool(const QString &path)> &folderIsWritableCheck()
{
    static std::function<bool(const QString &path)> check;
    return check;
}

} // namespace

// The window must be built first, since both change methods work on its widgets. With at least one
// folder the sheet opens on the move/copy view, with no row chosen yet.
TVKLeaveMoveCopyWindowController::TVKLeaveMoveCopyWindowController(const QStringList &folderUrls,
                                                                   QWidget *parent)
    : QDialog(parent), m_folderUrls(folderUrls)
{
    buildWindow();
    if (!m_folderUrls.isEmpty()) {
        changeToMoveCopyFilesViewWithAnimation(false);
    } else {
        changeToLeaveFilesAloneViewWithAnimation(false);
        // Nothing to move or copy into: the files can only be imported in place.
        m_moveCopyFilesRadioButton->setEnabled(false);
    }
    // No object filter, because the rows are replaced at each rebuild; radioButtonOfRowTurnedOn()
    // sorts out the rows that are not this sheet's.
    m_obs = platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification, nullptr,
        platform::NotificationQueue::Main, [this](const platform::Notification &notification) {
            radioButtonOfRowTurnedOn(notification);
        });
}

TVKLeaveMoveCopyWindowController::~TVKLeaveMoveCopyWindowController()
{
    // The observer goes first, so that no notification reaches the sheet while its rows are being
    // deleted. The row controllers have no parent, so they must be deleted here; their views stay
    // with the rows container.
    m_obs = {};
    qDeleteAll(m_rowViewControllers);
    m_rowViewControllers.clear();
}

void TVKLeaveMoveCopyWindowController::buildWindow()
{
    setObjectName(u"LeaveMoveCopyWindow"_s);
    setWindowTitle(u"Import"_s);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(20, 18, 20, 8);
    topLayout->setSpacing(8);
    auto *message = new QLabel(u"This library has library folders. Do you want to leave the "
                               u"files where they are, or move or copy them into one of the "
                               u"library folders?"_s,
                               top);
    message->setObjectName(u"messageTextField"_s);
    message->setWordWrap(true);
    topLayout->addWidget(message);
    // The two choices are switched by their actions, which keep exactly one of them on.
    m_leaveFilesAloneRadioButton = new QRadioButton(u"Leave the files where they are"_s, top);
    m_leaveFilesAloneRadioButton->setObjectName(u"leaveFilesAloneRadioButton"_s);
    m_leaveFilesAloneRadioButton->setAutoExclusive(false);
    m_moveCopyFilesRadioButton
        = new QRadioButton(u"Move or copy the files into this library folder:"_s, top);
    m_moveCopyFilesRadioButton->setObjectName(u"moveCopyFilesRadioButton"_s);
    m_moveCopyFilesRadioButton->setAutoExclusive(false);
    topLayout->addWidget(m_leaveFilesAloneRadioButton);
    topLayout->addWidget(m_moveCopyFilesRadioButton);
    connect(m_leaveFilesAloneRadioButton, &QRadioButton::clicked, this,
            [this] { leaveFilesAloneRadioButton(m_leaveFilesAloneRadioButton); });
    connect(m_moveCopyFilesRadioButton, &QRadioButton::clicked, this,
            [this] { moveCopyFilesRadioButton(m_moveCopyFilesRadioButton); });

    m_box = new QFrame(this);
    m_box->setObjectName(u"box"_s);
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setAutoFillBackground(false);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The sheet's height is set from its rows, not from the layout's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(top);
    layout->addWidget(m_box, 1);

    // The leave view: Cancel and Import.
    m_leaveFilesAloneView = new QWidget(this);
    m_leaveFilesAloneView->setObjectName(u"leaveFilesAloneView"_s);
    auto *leaveLayout = new QVBoxLayout(m_leaveFilesAloneView);
    leaveLayout->setContentsMargins(20, 8, 20, 16);
    leaveLayout->setSpacing(12);
    auto *leaveText = new QLabel(u"The files are added to the library where they are now."_s,
                                 m_leaveFilesAloneView);
    leaveText->setWordWrap(true);
    leaveLayout->addWidget(leaveText);
    auto *leaveButtons = new QHBoxLayout;
    leaveButtons->addStretch(1);
    QPushButton *leaveCancel
        = makeButton(u"Cancel"_s, u"leaveCancelButton"_s, m_leaveFilesAloneView);
    m_importButton = makeButton(u"Import"_s, u"importButton"_s, m_leaveFilesAloneView);
    m_importButton->setDefault(true);
    leaveButtons->addWidget(leaveCancel);
    leaveButtons->addWidget(m_importButton);
    leaveLayout->addLayout(leaveButtons);
    // Taken once the buttons are in the layout, as the hint would otherwise leave them out.
    // changeToLeaveFilesAloneViewWithAnimation() later reads this fixed height as the height of
    // the content.
    m_leaveFilesAloneView->setFixedSize(kViewWidth, m_leaveFilesAloneView->sizeHint().height());
    m_leaveFilesAloneView->hide();

    // The move/copy view: the folder rows at its top, then Cancel, Move and Copy.
    m_moveCopyFilesView = new QWidget(this);
    m_moveCopyFilesView->setObjectName(u"moveCopyFilesView"_s);
    auto *moveCopyLayout = new QVBoxLayout(m_moveCopyFilesView);
    moveCopyLayout->setContentsMargins(20, 0, 20, 16);
    moveCopyLayout->setSpacing(12);
    m_rowsContainer = new TVKRowsContainer;
    m_rowsContainer->setObjectName(u"rowsContainer"_s);
    m_rowsContainer->setAutoFillBackground(false);
    m_scrollView = EditorSheetViews::makeRowsScrollView(u"scrollView"_s, m_rowsContainer,
                                                        m_moveCopyFilesView);
    moveCopyLayout->addWidget(m_scrollView, 1);
    auto *moveCopyButtons = new QHBoxLayout;
    moveCopyButtons->addStretch(1);
    QPushButton *moveCopyCancel
        = makeButton(u"Cancel"_s, u"moveCopyCancelButton"_s, m_moveCopyFilesView);
    m_moveButton = makeButton(u"Move"_s, u"moveButton"_s, m_moveCopyFilesView);
    m_copyButton = makeButton(u"Copy"_s, u"copyButton"_s, m_moveCopyFilesView);
    moveCopyButtons->addWidget(moveCopyCancel);
    moveCopyButtons->addWidget(m_moveButton);
    moveCopyButtons->addWidget(m_copyButton);
    moveCopyLayout->addLayout(moveCopyButtons);
    // Only the width is fixed: the height follows the box, and the scroll view, the one stretching
    // item, takes up the difference.
    m_moveCopyFilesView->setFixedWidth(kViewWidth);
    // A provisional height. It gives the scroll view a geometry from which the space below it can
    // be measured.
    m_moveCopyFilesView->resize(kViewWidth, 300);
    layOutNow(m_moveCopyFilesView);
    m_moveCopyFilesView->hide();

    connect(leaveCancel, &QPushButton::clicked, this, [this, leaveCancel] { cancel(leaveCancel); });
    connect(moveCopyCancel, &QPushButton::clicked, this,
            [this, moveCopyCancel] { cancel(moveCopyCancel); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { import(m_importButton); });
    connect(m_moveButton, &QPushButton::clicked, this, [this] { move(m_moveButton); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { copy(m_copyButton); });

    resize(kViewWidth, 300);
    layOutNow(this);
}

// Empty when the files are to be left alone, and also when the move/copy view is chosen but no row
// is on yet.
QString TVKLeaveMoveCopyWindowController::selectedFolderURL() const
{
    if (m_leaveFilesAloneRadioButton->isChecked() || !m_moveCopyFilesRadioButton->isChecked()) {
        return {};
    }
    // Row i stands for folder i, because refreshRowsContainer() appends one row for each path in
    // list order; any change to that order must be made in both places.
    for (qsizetype i = 0; i < m_rowViewControllers.size() && i < m_folderUrls.size(); ++i) {
        if (m_rowViewControllers.at(i)->radioButtonHasOnState()) {
            return m_folderUrls.at(i);
        }
    }
    return {};
}

void TVKLeaveMoveCopyWindowController::leaveFilesAloneRadioButton(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_boxContentView == m_leaveFilesAloneView) {
        // A click on the chosen radio keeps it chosen.
        m_leaveFilesAloneRadioButton->setChecked(true);
        return;
    }
    // The click has already checked this button; the change unchecks the other one and swaps the
    // view.
    changeToLeaveFilesAloneViewWithAnimation(true);
}

void TVKLeaveMoveCopyWindowController::moveCopyFilesRadioButton(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_boxContentView == m_moveCopyFilesView) {
        // The click has just unchecked the button, as it is not auto-exclusive, so it is checked
        // again. Returning here also keeps the rows, and with them the chosen folder, from being
        // rebuilt.
        m_moveCopyFilesRadioButton->setChecked(true);
        return;
    }
    changeToMoveCopyFilesViewWithAnimation(true);
}

void TVKLeaveMoveCopyWindowController::import(QObject *sender)
{
    Q_UNUSED(sender);
    endSheetWithReturnCode(Import);
}

void TVKLeaveMoveCopyWindowController::move(QObject *sender)
{
    Q_UNUSED(sender);
    endSheetWithReturnCode(Move);
}

void TVKLeaveMoveCopyWindowController::copy(QObject *sender)
{
    Q_UNUSED(sender);
    endSheetWithReturnCode(Copy);
}

void TVKLeaveMoveCopyWindowController::cancel(QObject *sender)
{
    Q_UNUSED(sender);
    endSheetWithReturnCode(Cancel);
}

void TVKLeaveMoveCopyWindowController::reject()
{
    // QDialog sends Escape and the close button here; passing them to cancel() ends the sheet by
    // the same path as its buttons.
    cancel(this);
}

QWidget *TVKLeaveMoveCopyWindowController::sheetParent() const
{
    return EditorSheetViews::sheetParent(this);
}

void TVKLeaveMoveCopyWindowController::endSheetWithReturnCode(int returnCode)
{
    EditorSheetViews::endSheet(this, returnCode);
}

// Replaces all rows with new ones whose radio buttons are off, so an earlier choice is lost, and
// asks again whether each folder is writable. An empty folder list gives an empty container.
void TVKLeaveMoveCopyWindowController::refreshRowsContainer()
{
    const QList<TVKLeaveMoveCopyFolderRowViewController *> old = m_rowViewControllers;
    // From here on a late notification from an old row matches nothing in the list and is ignored.
    m_rowViewControllers.clear();
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (const QString &url : std::as_const(m_folderUrls)) {
        auto *row = new TVKLeaveMoveCopyFolderRowViewController;
        row->setURL(url);
        if (!folderIsWritable(url)) {
            row->disableRadioButtonAndPathControl();
        }
        m_rowViewControllers.append(row);
        views.append(row->view());
    }
    m_rowsContainer->resetWithRows(views);
    // The old rows' views have left the container, which deletes them later.
    for (TVKLeaveMoveCopyFolderRowViewController *row : old) {
        // This must come after resetWithRows(): a row controller deletes its view only if the view
        // has no parent, and its guarded pointer copes with the view going first.
        row->deleteLater();
    }
}

void TVKLeaveMoveCopyWindowController::updateColorsOfRowViewControllers()
{
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(
        m_rowViewControllers, 0, 1);
}

// Measures the parts that do not depend on the number of rows. If the sheet is 300 high and its
// box 190, the top part is 110; if the move/copy view is 300 high and its scroll view ends at 240,
// the bottom part is 60. Both go to sheetHeightForRows() with the height of the rows.
double TVKLeaveMoveCopyWindowController::selfWindowFullHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    layOutNow(this);
    const double top = height() - m_box->height();
    layOutNow(m_moveCopyFilesView);
    const QRect scroll = m_scrollView->geometry();
    const double bottom = m_moveCopyFilesView->height() - (scroll.y() + scroll.height());
    return EditorSheetViews::sheetHeightForRows(top, bottom, rowsContainerHeight);
}

void TVKLeaveMoveCopyWindowController::changeToLeaveFilesAloneViewWithAnimation(bool animate)
{
    Q_UNUSED(animate);
    m_leaveFilesAloneRadioButton->setChecked(true);
    m_moveCopyFilesRadioButton->setChecked(false);
    // The box is emptied before the sheet is measured and resized, so that the outgoing view has
    // no part in either.
    setBoxContentView(nullptr);
    layOutNow(this);
    // The part above the box plus the fixed height of the leave view: a sheet of 300 with a box of
    // 190, and a view 100 high, give 110 + 100 = 210.
    const double height = (this->height() - m_box->height()) + m_leaveFilesAloneView->height();
    setSheetHeight(m_leaveFilesAloneView->width(), height);
    setBoxContentView(m_leaveFilesAloneView);
}

void TVKLeaveMoveCopyWindowController::changeToMoveCopyFilesViewWithAnimation(bool animate)
{
    Q_UNUSED(animate);
    m_leaveFilesAloneRadioButton->setChecked(false);
    m_moveCopyFilesRadioButton->setChecked(true);
    // The rows come before the height, which is computed from the container's intrinsic height.
    refreshRowsContainer();
    updateColorsOfRowViewControllers();
    const double height = fittedMoveCopyFilesViewSheetHeight();
    // The new rows are all off, so there is no folder to move or copy into until
    // radioButtonOfRowTurnedOn() enables the buttons again.
    m_moveButton->setEnabled(false);
    m_copyButton->setEnabled(false);
    setBoxContentView(nullptr);
    setSheetHeight(m_moveCopyFilesView->width(), height);
    setBoxContentView(m_moveCopyFilesView);
}

double TVKLeaveMoveCopyWindowController::fittedMoveCopyFilesViewSheetHeight()
{
    const double height = selfWindowFullHeightCorrespondingToRowsContainerHeight(
        m_rowsContainer->intrinsicHeight());
    QWidget *parent = sheetParent();
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(this);
    // Without a parent window or a known screen there is nothing to fit to, and the full height is
    // used. This can be so in the constructor, which is why showEvent() measures again.
    if (!parent || !visible) {
        return height;
    }
    return WindowQLMSheetScreenFit::verticallyFittedSheetContentViewHeight(
        height, WindowYUpFrame::titleBarAndToolbarHeight(parent), visible->height);
}

void TVKLeaveMoveCopyWindowController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_boxContentView == m_moveCopyFilesView) {
        const double height = fittedMoveCopyFilesViewSheetHeight();
        // Only shrinks the sheet. The height is rounded up as setSheetHeight() does, so that equal
        // heights compare equal: a height of 410.3 was stored as 411, and comparing 411 with 411
        // causes no resize.
        if (int(std::ceil(height)) < this->height()) {
            setSheetHeight(width(), height);
        }
    }
}

// Keeps at most one view in the box. A view taken out is hidden and becomes a child of the sheet
// again, so it stays owned and can be put back later; null just empties the box.
void TVKLeaveMoveCopyWindowController::setBoxContentView(QWidget *view)
{
    if (m_boxContentView == view) {
        return;
    }
    if (m_boxContentView) {
        m_box->layout()->removeWidget(m_boxContentView);
        m_boxContentView->hide();
        m_boxContentView->setParent(this);
        m_boxContentView->hide();
    }
    m_boxContentView = view;
    if (view) {
        view->setParent(m_box);
        m_box->layout()->addWidget(view);
        // setParent() leaves a widget hidden, so it has to be shown again. The layouts then run
        // from the outside in, since each one needs the size that the one before it has set.
        view->show();
        layOutNow(this);
        layOutNow(m_box);
        layOutNow(view);
    }
}

void TVKLeaveMoveCopyWindowController::setSheetHeight(int width, double height)
{
    // The new frame keeps its place; the whole sheet is drawn at once at the new size.
    resize(width, int(std::ceil(height)));
    // Laid out at once, because callers go on to measure the sheet or fill the box without
    // returning to the event loop.
    layOutNow(this);
    if (isVisible()) {
        update();
    }
}

// Keeps at most one row on. The row that posted has already switched itself on, so only the others
// are changed here.
void TVKLeaveMoveCopyWindowController::radioButtonOfRowTurnedOn(
    const platform::Notification &notification)
{
    TVKLeaveMoveCopyFolderRowViewController *chosen = nullptr;
    for (TVKLeaveMoveCopyFolderRowViewController *row : std::as_const(m_rowViewControllers)) {
        if (notification.object == static_cast<const QObject *>(row)) {
            chosen = row;
        }
    }
    // Ignores rows of other sheets, rows already replaced, and a row whose view is gone or stands
    // in another window.
    if (!chosen || !chosen->view() || chosen->view()->window() != this) {
        return;
    }
    m_moveButton->setEnabled(true);
    m_copyButton->setEnabled(true);
    for (TVKLeaveMoveCopyFolderRowViewController *row : std::as_const(m_rowViewControllers)) {
        if (row != chosen) {
            // This emits no clicked signal, so switching a row off does not post a notification
            // that would lead back here.
            row->setRadioButtonToOffState();
        }
    }
}

bool TVKLeaveMoveCopyWindowController::folderIsWritable(const QString &path)
{
    if (folderIsWritableCheck()) {
        return folderIsWritableCheck()(path);
    }
    // A path that does not exist fails this test as well, so its row is shown disabled. The answer
    // holds for the moment the rows are built and is not refreshed while they are shown.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

void TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting(
    std::function<bool(const QString &path)> check)
{
    // An empty function brings back the system's check. Rows already built keep their state; the
    // new check counts from the next rebuild.
    folderIsWritableCheck() = std::move(check);
}
