/*
 * Runs the sheet that edits a smart list's conditions as a flat list of rows, where a row's depth
 * level stands for its nesting. The given filter tree is flattened into row controllers, and their
 * views go into a rows container in the same order. Button clicks ask the row model what to insert
 * or remove, then change the controllers and the container together, so that one index means the
 * same row in both. While rows animate, each frame fits the sheet's height to them. OK checks the
 * rows step by step, rebuilds the tree and ends the sheet with 0; Cancel ends it with 1.
 */
#include "sheets/smartlist/TVKSmartListSheetWindowController.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/SharedNotificationNames.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemFilterConstants.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowRange.h"
#include "controls/TVKRowsContainer.h"
#include "platform/Alert.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Modifiers.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/smartlist/TVKSmartListSheetAttributes.h"
#include "sheets/smartlist/TVKSmartListSheetComparisonViewController.h"
#include "sheets/smartlist/TVKSmartListSheetCompoundViewController.h"
#include "sheets/smartlist/TVKSmartListSheetNotificationObserver.h"
#include "sheets/smartlist/TVKSmartListSheetRowViewController.h"
#include "sheets/smartlist/TVKSmartListSheetWindow.h"
#include "storage/AlertCustom.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace Model = TVKSmartListSheetRowModel;
using Chef = QLMPropertyListRepresentationChef;
using Row = TVKSmartListSheetRowViewController;

namespace {

constexpr int kSheetWidth = 680;
// The levels each enclosing group adds to a condition's cooked form: the group's object, its raw
// dictionary and its "subfilters" array.
constexpr int kCookedLevelsPerGroup = 3;

// Measures the nesting depth of the form in which the filter is stored, not that of the filter
// objects.
int cookedHeightOf(const std::shared_ptr<TVKItemFilter> &filter)
{
    return Chef::cookedHeight(Chef::variantFromObject(filter));
}

} // namespace

// The order matters: the widgets come first, then the attributes that the rows share, then the
// rows, and only then the height, which depends on them. The library controller may be null only
// while the tree holds no comparison, because making a comparison row asserts on it. A negative
// folder count is taken as 0.
TVKSmartListSheetWindowController::TVKSmartListSheetWindowController(
    const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter,
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController, int listFolders,
    QWidget *parent)
    : QDialog(parent)
    , m_innerLibraryViewController(innerLibraryViewController)
    , m_listFolders(std::max(0, listFolders))
{
    buildWindow();
    // Read once for all rows: a failure is told once, not once per row.
    auto attributes = std::make_shared<TVKSmartListSheetAttributes>(
        TVKSmartListSheetAttributes::readForInnerLibraryViewController(innerLibraryViewController));
    m_attributes = attributes;
    // Only the button is disabled here; ok() tests the same flag again, since Return can get there
    // without the button.
    m_okButton->setEnabled(!attributes->readFailed);
    // Kept from the tree as given, because the filter rebuilt from the rows is a new one. ok()
    // uses it to ask before anything is replaced.
    m_givenTreeHoldsUnreadConditions
        = compoundItemFilter && compoundItemFilter->holdsUnreadCondition();
    // A null filter opens the sheet like an empty group, with a root row to start from.
    refreshRowsContainerWithCompoundItemFilter(
        compoundItemFilter ? compoundItemFilter : std::make_shared<TVKCompoundItemFilter>());
    // Rounded up, so a height with a fraction does not cut off the last row: 321.2 becomes 322.
    resize(width(),
           int(std::ceil(selfWindowFullHeightCorrespondingToRowsContainerHeight(
               m_rowsContainer->intrinsicHeight()))));
    EditorSheetViews::layOutNow(this);
    m_buttonObserver = std::make_unique<TVKSmartListSheetButtonNotificationObserver>(this);
    m_animationObserver = std::make_unique<TVKSmartListSheetAnimationNotificationObserver>(this);
    m_rowObserver = std::make_unique<TVKSmartListSheetRowNotificationObserver>(this);
    // Alt is a modifier: it reaches the focused field, not the sheet.
    qApp->installEventFilter(this);
    // The type editors then have no groups to offer; a group condition still keeps its group.
    const TVKInnerLibraryTypesHelper *types = innerLibraryViewController
        ? innerLibraryViewController->innerLibraryTypesHelper()
        : nullptr;
    // With no library controller or no types helper there is nothing that failed, so no types
    // alert is shown.
    const bool typesReadFailed = types && types->typesFileCouldNotBeRead();
    if (typesReadFailed) {
        QLM_ERROR(u"Unable to read types file. Showing no type groups."_s);
    }
    // One alert for whatever could not be read, naming the files and why.
    if (attributes->readFailed || typesReadFailed) {
        const QString library = AlertCustom::theLibrary(
            innerLibraryViewController ? innerLibraryViewController->libraryName() : QString());
        QStringList causes;
        if (attributes->readFailed) {
            const QString cause = ErrorCustom::causeSentence(
                attributes->readError, u"attributes file"_s, ErrorCustom::Access::Read);
            causes.append(AlertCustom::failureText(
                u"Its custom attributes could not be read."_s, cause,
                u"Conditions on attributes cannot be shown, so the smart list cannot be changed "
                u"here until the file can be read."_s));
        }
        if (typesReadFailed) {
            const QString cause = ErrorCustom::causeSentence(
                types->typesFileReadError(), u"types file"_s, ErrorCustom::Access::Read);
            causes.append(AlertCustom::failureText(
                u"Its file types could not be read."_s, cause,
                u"Conditions on type groups keep their groups, shown as unknown; Tamsel keeps the "
                u"file as it is."_s));
        }
        // Comes last because it runs a nested event loop inside the constructor: events can reach
        // the sheet before the constructor returns, and by now the rows, observers and event
        // filter are in place.
        platform::Alerts::runModalNestedEventLoop(AlertCustom::rawCriticalAlertWithMessage(
            u"Part of %1 could not be read."_s.arg(library), causes.join(u"\n\n"_s), u"OK"_s));
    }
}

TVKSmartListSheetWindowController::~TVKSmartListSheetWindowController()
{
    // Removed first, so that no key event is filtered by a sheet that is already being taken
    // apart.
    qApp->removeEventFilter(this);
    // Registrations end before the rows go.
    m_buttonObserver.reset();
    m_animationObserver.reset();
    m_rowObserver.reset();
    // The rows are also children of this object. Deleting them here, while the members still
    // exist, takes them off the child list, so QObject does not delete them a second time.
    qDeleteAll(m_rowViewControllers);
    m_rowViewControllers.clear();
}

// Creates the widgets without any rows. The constructor calls it first, since the later steps use
// the buttons, the scroll view and the rows container.
void TVKSmartListSheetWindowController::buildWindow()
{
    setObjectName(u"SmartListSheetWindow"_s);
    setWindowTitle(u"Smart List"_s);
    m_ourDelegate = new TVKSmartListSheetWindowOurDelegate(this);
    m_contentView = new TVKSmartListSheetWindowContentView(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing size limits on the window, whose height is set from the rows
    // instead.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->addWidget(m_contentView);

    auto *title = new QLabel(u"Show the items that match these conditions:"_s, m_contentView);
    title->setObjectName(u"titleTextField"_s);
    m_rowsContainer = new TVKRowsContainer;
    m_rowsContainer->setObjectName(u"rowsContainer"_s);
    m_rowsContainer->setAutoFillBackground(false);
    m_scrollView
        = EditorSheetViews::makeRowsScrollView(u"scrollView"_s, m_rowsContainer, m_contentView);
    // The Tab loop runs through the rows' controls and the buttons, not the scroll view.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_cancelButton = EditorSheetViews::makeButton(u"Cancel"_s, u"cancelButton"_s, m_contentView);
    m_okButton = EditorSheetViews::makeButton(u"OK"_s, u"okButton"_s, m_contentView);
    // Makes Return in a field trigger OK.
    m_okButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { ok(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);

    auto *layout = new QVBoxLayout(m_contentView);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(title);
    layout->addWidget(m_scrollView, 1);
    layout->addLayout(buttons);

    // The height of 300 is provisional; the constructor sets the real one when the rows are known.
    // Laying out at once gives the widgets real geometry before anything is measured.
    resize(kSheetWidth, 300);
    EditorSheetViews::layOutNow(this);
    EditorSheetViews::layOutNow(m_contentView);
}

TVKInnerLibraryViewControllerInterface *
TVKSmartListSheetWindowController::innerLibraryViewController() const
{
    return m_innerLibraryViewController;
}

// Takes a snapshot for the row model. Its indexes match m_rowViewControllers until the next
// insertion or removal, so positions worked out from it must be used before the list changes
// further.
QList<TVKSmartListSheetRowModel::Row> TVKSmartListSheetWindowController::rows() const
{
    QList<Model::Row> rows;
    rows.reserve(m_rowViewControllers.size());
    for (const Row *row : m_rowViewControllers) {
        rows.append(row->row());
    }
    return rows;
}

bool TVKSmartListSheetWindowController::attributesReadFailed() const
{
    return m_attributes->readFailed;
}

// The index must be in range; nothing is checked here.
Row *TVKSmartListSheetWindowController::rowAt(qsizetype index) const
{
    return m_rowViewControllers.at(index);
}

// The row must belong to this sheet. A row that has been removed is no longer found and trips the
// assertion.
qsizetype TVKSmartListSheetWindowController::indexOfRow(const Row *row) const
{
    const qsizetype index = m_rowViewControllers.indexOf(row);
    QLM_ASSERT(index >= 0, u"row expected"_s);
    return index;
}

// The filter and the pop-up number the modes alike, so this and its counterpart below only check
// the range. If one numbering changed, both functions would have to change as inverses of each
// other.
quint64 TVKSmartListSheetWindowController::compoundViewControllerModeFromCompoundItemFilterMode(
    quint64 mode)
{
    QLM_ASSERT(mode < TVKItemFilterConstants::kCompoundModeCount, u"invalid mode"_s);
    return mode;
}

quint64 TVKSmartListSheetWindowController::compoundItemFilterModeFromCompoundViewControllerMode(
    quint64 mode)
{
    QLM_ASSERT(mode < TVKItemFilterConstants::kCompoundModeCount, u"invalid mode"_s);
    return mode;
}

// Parenting the row to the sheet ties its lifetime to the sheet unless it is removed earlier.
Row *TVKSmartListSheetWindowController::makeCompoundRow(quint64 mode, quint64 depth)
{
    auto *row = new Row(new TVKSmartListSheetCompoundViewController(
                            compoundViewControllerModeFromCompoundItemFilterMode(mode)),
                        depth);
    row->setParent(this);
    return row;
}

// Takes over the filter and hands every comparison row the same attributes object, so the file is
// not read again for each row.
Row *TVKSmartListSheetWindowController::makeComparisonRow(
    std::shared_ptr<TVKAbstractComparisonItemFilter> filter, quint64 depth)
{
    QLM_ASSERT(m_innerLibraryViewController, u"ilvc expected"_s);
    auto *row = new Row(new TVKSmartListSheetComparisonViewController(
                            std::move(filter), m_innerLibraryViewController, m_attributes),
                        depth);
    row->setParent(this);
    return row;
}

// A new group starts with mode 0, the first in the numbering.
Row *TVKSmartListSheetWindowController::newCompoundRowViewControllerWithDepthLevel(quint64 depth)
{
    return makeCompoundRow(0, depth);
}

Row *TVKSmartListSheetWindowController::newComparisonRowViewControllerWithDepthLevel(quint64 depth)
{
    // A new condition starts as a string comparison on the name, with nothing filled in by this
    // code.
    return makeComparisonRow(std::make_shared<TVKStringItemFilter>(TVKItemKeys::name), depth);
}

// Replaces all rows by those of the given tree. The flattened list begins with the root group,
// which the assertion below relies on, and each node brings its depth along.
void TVKSmartListSheetWindowController::refreshRowsContainerWithCompoundItemFilter(
    const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter)
{
    QLM_ASSERT(compoundItemFilter, u"compound item filter expected"_s);
    QList<Row *> rows;
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (const Model::Node &node : Model::flattenedNodes(*compoundItemFilter)) {
        Row *row = node.row.kind == Model::Kind::Compound
            ? makeCompoundRow(node.mode, node.row.depthLevel)
            : makeComparisonRow(node.comparison, node.row.depthLevel);
        rows.append(row);
        views.append(row->view());
    }
    // Deleted later and not at once, so the old controllers still exist while the container swaps
    // its rows.
    for (Row *old : std::as_const(m_rowViewControllers)) {
        old->deleteLater();
    }
    m_rowViewControllers = rows;
    // The views are in the same order as the controllers. Removal depends on this, as it uses one
    // index for both lists.
    m_rowsContainer->resetWithRows(views);
    updateColorsOfRowViewControllers();
    QLM_ASSERT(!rows.isEmpty() && rows.constFirst()->compoundViewController(),
               u"invalid view box view controller class"_s);
    // The root cannot be removed.
    rows.constFirst()->minusButton()->hide();
    updateKeyViewLoop();
}

// Runs again after each insertion and removal, because the alternation follows a row's position
// and shifts for the rows below the change.
void TVKSmartListSheetWindowController::updateColorsOfRowViewControllers()
{
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(
        m_rowViewControllers, 0, 1);
}

// Collects at most one view per row, the place where typing would start. Rows without one are left
// out, such as a type comparison that shows the group pop-up. The Tab loop is a different list and
// holds every control that takes Tab.
QList<QWidget *> TVKSmartListSheetWindowController::keyViews() const
{
    QList<QWidget *> views;
    for (const Row *row : m_rowViewControllers) {
        if (QWidget *view = row->keyView()) {
            views.append(view);
        }
    }
    return views;
}

namespace {

// The controls of `widget` that take the focus, in the order its layouts show them (left to right
// in a row), a control's own parts left out.
void appendControlsInLayoutOrder(QWidget *widget, QList<QWidget *> *controls);

// An item that is neither a widget nor a layout is a spacer and adds nothing. Nested layouts are
// followed in place, which keeps the order shown on screen.
void appendControlsOfLayout(QLayout *layout, QList<QWidget *> *controls)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *child = item->widget()) {
            appendControlsInLayoutOrder(child, controls);
        } else if (QLayout *inner = item->layout()) {
            appendControlsOfLayout(inner, controls);
        }
    }
}

void appendControlsInLayoutOrder(QWidget *widget, QList<QWidget *> *controls)
{
    // Attached windows, such as a calendar, are children of a control but not part of the sheet's
    // loop.
    if (widget->isWindow()) {
        return;
    }
    // The test looks at one bit: TabFocus is 1, so StrongFocus (11) passes and ClickFocus (2) does
    // not. Returning here keeps the inner parts of a control out of the list.
    if (widget->focusPolicy() & Qt::TabFocus) {
        controls->append(widget);
        return;
    }
    if (QLayout *layout = widget->layout()) {
        appendControlsOfLayout(layout, controls);
        return;
    }
    // Without a layout there is no visual order to follow, so the direct children are taken in the
    // order of the child list.
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        appendControlsInLayoutOrder(child, controls);
    }
}

} // namespace

QList<QWidget *> TVKSmartListSheetWindowController::keyViewLoop() const
{
    QList<QWidget *> loop;
    for (const Row *row : m_rowViewControllers) {
        if (row->view()) {
            appendControlsInLayoutOrder(row->view(), &loop);
        }
    }
    // The buttons close the loop. They also mean that the list is never empty, which
    // updateKeyViewLoop needs when it takes the first element.
    loop << m_cancelButton << m_okButton;
    return loop;
}

void TVKSmartListSheetWindowController::updateKeyViewLoop()
{
    // Qt's own chain in the same order, for whatever walks it without this sheet.
    const QList<QWidget *> loop = keyViewLoop();
    // Links the background to the first control, then each control to the next. With the loop A,
    // B, Cancel, OK the calls link background to A, A to B, B to Cancel and Cancel to OK.
    QWidget::setTabOrder(m_contentView, loop.constFirst());
    for (qsizetype i = 0; i + 1 < loop.size(); ++i) {
        QWidget::setTabOrder(loop.at(i), loop.at(i + 1));
    }
}

// Builds the loop afresh for each Tab, so it fits the rows as they are at that moment.
bool TVKSmartListSheetWindowController::focusNextPrevChild(bool next)
{
    // From the sheet's background (a click there, Escape out of a calendar) Tab enters the loop.
    return EditorSheetViews::moveFocusRoundLoop(this, m_scrollView, keyViewLoop(), next, true);
}

void TVKSmartListSheetWindowController::makeFirstKeyViewFirstResponder()
{
    // Puts the focus on the first row that offers a key view, or on the background when no row
    // does, so that the focus does not stay on some arbitrary control.
    const QList<QWidget *> views = keyViews();
    if (views.isEmpty()) {
        m_contentView->setFocus(Qt::OtherFocusReason);
    } else {
        views.constFirst()->setFocus(Qt::TabFocusReason);
    }
}

// Only calculates the height. The constructor uses it for the first size and the setter below for
// each animation frame.
double TVKSmartListSheetWindowController::selfWindowFullHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight) const
{
    return EditorSheetViews::sheetHeightForRows(this, m_scrollView, rowsContainerHeight);
}

void TVKSmartListSheetWindowController::setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    EditorSheetViews::setSheetHeightKeepingTopEdge(
        this, selfWindowFullHeightCorrespondingToRowsContainerHeight(rowsContainerHeight));
}

// Turns the flat rows back into a tree. The model works out the nesting from kinds and depths and
// asks back by row index, for a group's mode through the first function and for a condition's
// filter through the second. The controls are read when this is called, so ok() checks their
// values first.
std::shared_ptr<TVKCompoundItemFilter> TVKSmartListSheetWindowController::compoundItemFilter() const
{
    return Model::rebuiltTree(
        rows(),
        [this](qsizetype index) {
            const TVKSmartListSheetCompoundViewController *compound
                = rowAt(index)->compoundViewController();
            QLM_ASSERT(compound, u"compound view controller expected"_s);
            return compoundItemFilterModeFromCompoundViewControllerMode(compound->mode());
        },
        [this](qsizetype index) -> std::shared_ptr<TVKItemFilter> {
            const TVKSmartListSheetComparisonViewController *comparison
                = rowAt(index)->comparisonViewController();
            QLM_ASSERT(comparison, u"invalid vbvc class"_s);
            return comparison->comparisonItemFilter();
        });
}

// Adds the rows that the model decided on, one or two per click. The controllers go in at
// insertion.index and the views after afterIndex, so both must name the same place or the two
// lists fall out of step.
void TVKSmartListSheetWindowController::insertRows(const Model::Insertion &insertion,
                                                   qsizetype afterIndex)
{
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (qsizetype i = 0; i < insertion.rows.size(); ++i) {
        const Model::Row &shape = insertion.rows.at(i);
        Row *row = shape.kind == Model::Kind::Compound
            ? newCompoundRowViewControllerWithDepthLevel(shape.depthLevel)
            : newComparisonRowViewControllerWithDepthLevel(shape.depthLevel);
        // Each row goes in behind the one before it: with index 3 and two rows they land at 3 and
        // 4, and the old row 3 moves to 5.
        m_rowViewControllers.insert(insertion.index + i, row);
        views.append(row->view());
    }
    updateColorsOfRowViewControllers();
    if (views.size() == 1) {
        m_rowsContainer->addNewRow(views.constFirst(), afterIndex, nullptr);
    } else {
        m_rowsContainer->addNewRows(views, afterIndex);
    }
    const int top = int(Row::kRowHeight * double(afterIndex + 1));
    const int height = int(Row::kRowHeight * double(views.size()));
    // ensureVisible takes a point and a margin, so the centre with half the height covers the new
    // rows in full. With row height H, two rows after index 2 have top 3H and height 2H: the
    // centre is 4H, the margin H, and 3H to 5H is shown.
    m_scrollView->ensureVisible(0, top + height / 2, 0, height / 2);
    afterRowsChanged();
}

// Shared end of every insertion and removal. Windows attached to date fields are told to follow
// their fields, and the Tab order takes in the new set of rows.
void TVKSmartListSheetWindowController::afterRowsChanged()
{
    platform::NotificationCenter::defaultCenter()->post(
        kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification, this);
    updateKeyViewLoop();
}

void TVKSmartListSheetWindowController::plusButtonClicked(Row *row)
{
    const qsizetype index = indexOfRow(row);
    // The model sees the rows as they are before the insertion, and the new ones go below the
    // clicked row.
    insertRows(Model::plus(rows(), index), index);
}

// Takes the same path as the plus button; only the model's answer differs in which rows to add.
void TVKSmartListSheetWindowController::dotsButtonClicked(Row *row)
{
    const qsizetype index = indexOfRow(row);
    insertRows(Model::dots(rows(), index), index);
}

// Removes one row and raises the rows it held by one level. When the model allows no removal,
// nothing changes.
void TVKSmartListSheetWindowController::minusButtonClicked(Row *row)
{
    const qsizetype index = indexOfRow(row);
    const std::optional<Model::Removal> removal = Model::minus(rows(), index);
    if (!removal) {
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    // Looked up before the row leaves the container, while its view and the focused control are
    // still as the user left them.
    const bool focusWasInRow = focus && row->view() && row->view()->isAncestorOf(focus);
    m_rowsContainer->removeRowAtIndex(index, nullptr);
    // Runs before the controller leaves the list, because the range counts positions with the
    // removed row still in place. For a start of 3 and a length of 2, rows 3 and 4 go up, for
    // instance from depth 2 to depth 1.
    for (qsizetype i = removal->lifted.start; i < removal->lifted.start + removal->lifted.length;
         ++i) {
        rowAt(i)->setDepthLevel(rowAt(i)->depthLevel() - 1);
    }
    m_rowViewControllers.removeAt(index);
    // Deferred, so that code still running on the row's behalf can finish before it is destroyed.
    row->deleteLater();
    updateColorsOfRowViewControllers();
    if (focusWasInRow) {
        // Gives the focus a defined place instead of leaving it in a row that is about to go.
        m_contentView->setFocus(Qt::OtherFocusReason);
    }
    afterRowsChanged();
}

// Called for each frame of a row animation. The sheet takes the container's current height first
// and the rows are drawn at once, so window and content move together; scrolling and attached
// windows come after, as they depend on the new geometry.
void TVKSmartListSheetWindowController::rowAnimationFrame(
    const platform::Notification &notification)
{
    setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(m_rowsContainer->intrinsicHeight());
    m_rowsContainer->displayNow();
    const QVariantList ranges = notification.userInfo.value(u"ranges"_s).toList();
    // One click adds or removes a single run of one or two rows, which the assertions here hold
    // the animation to. A change that touched more rows at a time would have to revise them.
    QLM_ASSERT(ranges.size() == 1, u"we never have more than one range in our case."_s);
    const std::optional<TVKRowRange> range = TVKRowRange::fromVariant(ranges.constFirst());
    QLM_ASSERT(range && (range->length == 1 || range->length == 2),
               u"range length can only be 1 or 2 in our case."_s);
    // Scrolling along matters only when the rows no longer fit, which the visible scroll bar
    // shows.
    if (notification.userInfo.value(u"animationType"_s).toLongLong() == 1
        && m_scrollView->verticalScrollBar()->isVisible()) {
        const QVariantList heights = notification.userInfo.value(u"rowHeights"_s).toList();
        double height = 0;
        for (qsizetype i = range->location; i < range->end(); ++i) {
            QLM_ASSERT(i < heights.size(), u"row height expected"_s);
            // Uses the heights of this frame, since the moving rows are not at full size: two rows
            // at 10 and 6 give 16, shown as a centre 8 below the top with a margin of 8.
            height += heights.at(i).toDouble();
        }
        // The rows above the range count at full height, as they are not the ones being animated.
        const int top = int(Row::kRowHeight * double(range->location));
        m_scrollView->ensureVisible(0, top + int(height / 2), 0, int(height / 2));
    }
    platform::NotificationCenter::defaultCenter()->post(
        kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification, this);
}

// Asks for the state of the modifier instead of going by whether a key was pressed or released, so
// the notification tells what holds now.
void TVKSmartListSheetWindowController::flagsChanged()
{
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::Modifiers::isOptionKeyHeld()
            ? kTVKSmartListSheetWindowAltKeyDownNotification
            : kTVKSmartListSheetWindowAltKeyUpNotification,
        static_cast<QObject *>(this));
}

// Sees the key events of the whole application, so it narrows them down to widgets whose window is
// this sheet. Qt passes an ignored key event on to the parent widgets, and each delivery comes
// through here, so one keystroke can post the notification several times.
bool TVKSmartListSheetWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Alt && widget && widget->window() == this) {
            flagsChanged();
        }
    }
    // The event is not consumed, so Alt still gets to the field that has the focus.
    return QDialog::eventFilter(watched, event);
}

void TVKSmartListSheetWindowController::keyPressEvent(QKeyEvent *event)
{
    // With a calendar open, the first Escape closes it and stops here. The next one finds no
    // attached window and goes on to QDialog, which calls reject().
    if (event->key() == Qt::Key_Escape && m_ourDelegate->potentiallyPerformCustomEscapeKeyStuff()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Tells the user why OK was refused and afterwards puts the focus on the control to fix. With a
// null focus the message is shown and the focus is left alone.
void TVKSmartListSheetWindowController::showRefusal(const QString &message,
                                                    const QString &informativeText, QWidget *focus)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = informativeText;
    alert.buttonTitles = {u"OK"_s};
    // The sheet or the field may be destroyed while the alert is open, so the callback holds
    // guarded pointers to both and does nothing if either is gone.
    const QPointer<TVKSmartListSheetWindowController> guard(this);
    const QPointer<QWidget> field(focus);
    platform::Alerts::beginSheet(alert, this, [guard, field](int) {
        if (guard && field) {
            guard->activateWindow();
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Gives the index of the first row whose stored form would nest too deeply inside the list's
// folders, or -1 when the whole tree fits. The tree is measured as a whole first, and the rows one
// by one only to find which to point at.
qsizetype TVKSmartListSheetWindowController::firstRowTooDeepForStoring(
    const std::shared_ptr<TVKCompoundItemFilter> &tree) const
{
    using Stored = TVKInnerLibraryStoredSidebarItemsHelper;
    if (Stored::fitsInsideFolders(
            Stored::cookedHeightOfItem(std::make_shared<TVKInnerLibrarySmartListItem>(tree)),
            m_listFolders)) {
        return -1;
    }
    // The list's own levels above its root filter, and what each row adds below them.
    const auto emptyGroup = std::make_shared<TVKCompoundItemFilter>();
    const int emptyGroupHeight = cookedHeightOf(emptyGroup);
    // Measuring a list around an empty group and taking off the group itself leaves the levels
    // that the list adds.
    const int overhead
        = Stored::cookedHeightOfItem(std::make_shared<TVKInnerLibrarySmartListItem>(emptyGroup))
        - emptyGroupHeight;
    for (qsizetype i = 0; i < m_rowViewControllers.size(); ++i) {
        const Row *row = rowAt(i);
        const int own = row->comparisonViewController()
            ? cookedHeightOf(row->comparisonViewController()->comparisonItemFilter())
            : emptyGroupHeight;
        // Adds up the levels from the outside in. With an overhead of 4, a row at depth 2 and an
        // own height of 5, the result is 4 + 3 * 2 + 5 = 15.
        const int height = overhead + kCookedLevelsPerGroup * int(row->depthLevel()) + own;
        if (!Stored::fitsInsideFolders(height, m_listFolders)) {
            return i;
        }
    }
    // The tree as a whole did not fit even if no single row shows it, so the last row is named.
    // Returning -1 here would let it be stored.
    return m_rowViewControllers.size() - 1;
}

// Checks in a fixed order and stops at the first problem: unread attributes, missing attributes,
// field values, nesting depth, and last the question about unread conditions. The sheet ends only
// when all of them are passed, and each refusal leaves it open with the entries as they are.
void TVKSmartListSheetWindowController::ok()
{
    if (m_attributes->readFailed) {
        // Return reaches here with OK disabled too: the sheet could not show the conditions on
        // attributes, and storing what it shows would change them.
        platform::Alerts::beep();
        return;
    }
    // Goes through all rows before any value is read, so a missing attribute further down is
    // reported ahead of a wrong value further up. A comparison with no right-hand editor counts as
    // missing too, as it has no value to read.
    for (Row *row : std::as_const(m_rowViewControllers)) {
        const TVKSmartListSheetComparisonViewController *comparison
            = row->comparisonViewController();
        if (comparison
            && (comparison->showsUnknownAttribute()
                || !comparison->currentViewControllerOfRightBoxView())) {
            showRefusal(u"A condition refers to an attribute that no longer exists."_s,
                        u"Please choose another field for it, or remove it, and try again."_s,
                        comparison->popUpButton());
            return;
        }
    }
    for (Row *row : std::as_const(m_rowViewControllers)) {
        const TVKSmartListSheetComparisonViewController *comparison
            = row->comparisonViewController();
        QWidget *field = nullptr;
        platform::Error error;
        // The first row that fails provides both the message and the field that gets the focus.
        // The tree is built only after every row has passed.
        if (comparison && !comparison->readValuesWithError(&field, &error)) {
            showRefusal(error.message, u"Please fix this problem and try again."_s, field);
            return;
        }
    }
    const std::shared_ptr<TVKCompoundItemFilter> tree = compoundItemFilter();
    if (const qsizetype tooDeep = firstRowTooDeepForStoring(tree); tooDeep >= 0) {
        const Row *row = rowAt(tooDeep);
        // The cast gives both branches the common type QWidget, which the conditional operator
        // needs.
        QWidget *focus = row->comparisonViewController()
            ? static_cast<QWidget *>(row->comparisonViewController()->popUpButton())
            : row->compoundViewController()->popUpButton();
        showRefusal(
            u"The condition in row %1 is nested too deeply to be stored here."_s.arg(tooDeep + 1),
            u"Please move it into a group nearer the top, or remove groups around it, "
            u"and try again."_s,
            focus);
        return;
    }
    if (m_givenTreeHoldsUnreadConditions) {
        const QPointer<TVKSmartListSheetWindowController> guard(this);
        // The answer arrives in the callback, so ok() returns without ending the sheet. Only the
        // first button, "Replace", ends it; any other answer goes back to editing.
        platform::Alerts::beginSheet(unreadConditionsQuestion(), this, [guard](int returnCode) {
            if (guard && returnCode == platform::AlertFirstButtonReturn) {
                guard->endSheetWithReturnCode(0);
            }
        });
        return;
    }
    endSheetWithReturnCode(0);
}

platform::Alert TVKSmartListSheetWindowController::unreadConditionsQuestion()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = u"The conditions of this smart list could not be read. Replace them?"_s;
    // Cancel answers Escape and the close box.
    alert.buttonTitles = {u"Replace"_s, u"Cancel"_s};
    return alert;
}

void TVKSmartListSheetWindowController::cancel()
{
    endSheetWithReturnCode(1);
}

// QDialog calls this for Escape and for the close box. Sending it through cancel() makes those
// ways out end the sheet like the Cancel button, with code 1.
void TVKSmartListSheetWindowController::reject()
{
    cancel();
}

// Every way out of the sheet passes through here, with 0 for accepted conditions and 1 for
// cancelled ones.
void TVKSmartListSheetWindowController::endSheetWithReturnCode(int returnCode)
{
    EditorSheetViews::endSheet(this, returnCode);
}
