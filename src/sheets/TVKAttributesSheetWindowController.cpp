/*
 * Lets the user edit the library's custom attributes and writes them back when OK is pressed.
 * refreshRowsContainer() turns the stored list into rows; button clicks come back through the
 * notification observer and change m_rowViewControllers and the row stack together, so both keep
 * the same order. ok() makes a backup, checks the names, compares the rows with the stored UUIDs
 * and asks before data in use is deleted; commit() then changes the columns and the attributes
 * file. A failure leaves the sheet open with its edits, and a success ends it with 0.
 */
#include "sheets/TVKAttributesSheetWindowController.h"

#include "companion/QLMUuid.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/RowsScrollView.h"
#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetNotificationObserver.h"
#include "storage/AlertCustom.h"
#include "storage/ArrayQLMContainStrings.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/TVKLibraryBackupWeakHelper.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using EditorSheetViews::layOutNow;

namespace {

constexpr int kSheetWidth = 520;

// The titles of the built-in columns, which no attribute may take, in the order they are checked.
const QStringList kBuiltInColumnTitles
    = {u"Name"_s, u"Date Added"_s, u"Date Modified"_s, u"Date Created"_s,
       u"Type"_s, u"File Name"_s,  u"Path"_s,          u"Size"_s};

// Empty means that no step is made to fail; one setting serves all sheets of the process.
std::optional<TVKAttributesSheetWindowController::CommitStep> &failingCommitStep()
{
    static std::optional<TVKAttributesSheetWindowController::CommitStep> step;
    return step;
}

bool commitStepFailsForTesting(TVKAttributesSheetWindowController::CommitStep step,
                               platform::Error *error)
{
    if (failingCommitStep() != step) {
        return false;
    }
    platform::setError(error, {platform::ErrorDomain::Platform, 0, u"failure for testing"_s, {}});
    return true;
}

// The two row classes are kept as plain QObjects, so the view is found by class; any other object
// gives null.
TVKFullAndIntrinsicHeightView *viewOfRow(QObject *row)
{
    if (auto *attributeRow = qobject_cast<TVKAttributesSheetAttributeRowViewController *>(row)) {
        return attributeRow->view();
    }
    if (auto *addRow = qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(row)) {
        return addRow->view();
    }
    return nullptr;
}

// SQLite compares column names without regard to case, so a UUID column is found in either letter
// case.
bool containsCaseInsensitive(const QStringList &list, const QString &string)
{
    return list.contains(string, Qt::CaseInsensitive);
}

// Names the smart lists that lose conditions with a deleted attribute.
QString smartListsLosingConditionsText(const QStringList &titles)
{
    return titles.size() == 1 ? u"The smart list %1 loses its conditions on it."_s.arg(
               AlertCustom::quoted(titles.first()))
                              : u"These smart lists lose their conditions on it: %1."_s.arg(
                                  AlertCustom::quotedNames(titles));
}

} // namespace

TVKAttributesSheetWindowController::TVKAttributesSheetWindowController(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController, QWidget *parent)
    : QDialog(parent)
    , m_innerLibraryViewController(innerLibraryViewController)
    , m_whiteColor(Qt::white)
    , m_blueColor(QColor::fromRgbF(237 / 255.0f, 243 / 255.0f, 254 / 255.0f, 1))
{
    // The order matters: the rows need the container made in buildWindow(), and the height is
    // computed from the rows and the layout that exist by then.
    buildWindow();
    m_attributesSheetNotificationObserver
        = std::make_unique<TVKAttributesSheetNotificationObserver>(this);
    refreshRowsContainer();
    // Rounded up so that a fraction does not cut into the last row: 216.4 becomes 217.
    resize(width(),
           int(std::ceil(selfWindowFullHeightCorrespondingToRowsContainerHeight(
               m_rowsContainer->intrinsicHeight()))));
    layOutNow(this);
}

TVKAttributesSheetWindowController::~TVKAttributesSheetWindowController()
{
    // Registrations end before the rows go.
    m_attributesSheetNotificationObserver.reset();
    // The rows are also children of the sheet; deleting them here takes them off its child list,
    // so they are not deleted twice. Rows waiting for deleteLater() are no longer in this list and
    // go with the sheet's children if the event loop has not reached them.
    qDeleteAll(m_rowViewControllers);
    m_rowViewControllers.clear();
}

void TVKAttributesSheetWindowController::buildWindow()
{
    setObjectName(u"AttributesSheetWindow"_s);
    setWindowTitle(u"Custom Attributes"_s);

    auto *title = new QLabel(u"Custom attributes of the items in this library:"_s, this);
    title->setObjectName(u"titleTextField"_s);
    title->setWordWrap(true);

    m_rowsContainer = new TVKRowsContainer;
    m_rowsContainer->setObjectName(u"rowsContainer"_s);
    m_rowsContainer->setAutoFillBackground(false);
    m_scrollView = EditorSheetViews::makeRowsScrollView(u"scrollView"_s, m_rowsContainer, this);

    m_cancelButton = EditorSheetViews::makeButton(u"Cancel"_s, u"cancelButton"_s, this);
    m_okButton = EditorSheetViews::makeButton(u"OK"_s, u"okButton"_s, this);
    m_okButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { ok(m_okButton); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    // The sheet's height is set from its rows, not from the layout's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(title);
    // The stretch of 1 gives changes of height to the scroll view. What lies above and below it
    // keeps its size, which the height computed from the rows relies on.
    layout->addWidget(m_scrollView, 1);
    layout->addLayout(buttons);

    // A provisional height: laying out at the final width makes the distances round the scroll
    // view measurable before the constructor sets the real height.
    resize(kSheetWidth, 300);
    layOutNow(this);
}

TVKInnerLibraryViewControllerInterface *
TVKAttributesSheetWindowController::innerLibraryViewController() const
{
    return m_innerLibraryViewController;
}

// The placeholder is left out, so a result shorter than m_rowViewControllers, or an empty one,
// tells callers that the sheet is not showing attribute rows.
QList<TVKAttributesSheetAttributeRowViewController *>
TVKAttributesSheetWindowController::attributeRowViewControllers() const
{
    QList<TVKAttributesSheetAttributeRowViewController *> rows;
    for (QObject *row : m_rowViewControllers) {
        if (auto *attributeRow
            = qobject_cast<TVKAttributesSheetAttributeRowViewController *>(row)) {
            rows.append(attributeRow);
        }
    }
    return rows;
}

// Takes over the whole list: rows that are in both lists stay alive, the others are deleted once
// control is back in the event loop. The row stack is not touched; callers update it themselves.
void TVKAttributesSheetWindowController::setRowViewControllers(const QList<QObject *> &rows)
{
    for (QObject *old : std::as_const(m_rowViewControllers)) {
        if (!rows.contains(old)) {
            // Rows usually go from inside a click on one of their own buttons.
            old->deleteLater();
        }
    }
    m_rowViewControllers = rows;
}

void TVKAttributesSheetWindowController::refreshRowsContainer()
{
    // The old rows go first, so a failed read leaves the sheet with no rows that could be taken
    // for the stored ones.
    setRowViewControllers({});
    QList<QUuid> uuids;
    QStringList types;
    QStringList names;
    platform::Error error;
    if (!TVKInnerLibraryAttributesFileWeakHelper(m_innerLibraryViewController)
             .attributeUuids(&uuids, &types, &names, &error)) {
        QLM_ERROR(u"Unable to obtain attributes. Error: "_s + error.description());
        // Without the stored attributes the sheet has nothing it could commit: an OK would
        // write an empty list over them.
        m_attributesReadFailed = true;
        updateOkButton();
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read,
            u"The sheet shows none, and OK stays disabled so that none is lost."_s));
        return;
    }
    m_attributesReadFailed = false;
    // The UUIDs stored at this moment, which rowHasNoType() uses to tell old rows from new ones;
    // ok() reads the file again for its own comparison.
    m_storedUuids = QSet<QUuid>(uuids.cbegin(), uuids.cend());
    QList<QObject *> rows;
    if (uuids.isEmpty()) {
        rows.append(newAddNewAttributeRowViewController());
    } else {
        for (qsizetype i = 0; i < uuids.size(); ++i) {
            // The row takes the stored UUID, so ok() recognises the attribute even after a rename.
            TVKAttributesSheetAttributeRowViewController *row
                = newAttributeRowViewControllerWithUuid(uuids.at(i));
            row->selectStoredType(types.at(i));
            // A stored attribute keeps its type: its column holds values of that type.
            row->popUpButton()->setEnabled(false);
            row->setName(names.at(i));
            rows.append(row);
        }
    }
    setRowViewControllers(rows);
    const QList<TVKAttributesSheetAttributeRowViewController *> attributeRows
        = attributeRowViewControllers();
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (QObject *row : std::as_const(rows)) {
        views.append(viewOfRow(row));
    }
    m_rowsContainer->resetWithRows(views);
    // Tab order and focus hold between widgets of one window: the rows are in it now.
    if (!attributeRows.isEmpty()) {
        updateColorsOfRowViewControllers();
        updateKeyViewLoop();
        attributeRows.constFirst()->textField()->setFocus();
        for (TVKAttributesSheetAttributeRowViewController *row : attributeRows) {
            // New rows are appended at the end, so the plus button belongs to the last row alone.
            row->plusButton()->setVisible(row == attributeRows.constLast());
        }
    }
    // Names set by code post no text notification, so the state of OK is worked out here.
    updateOkButton();
}

// A null UUID makes a new attribute, since the row then creates its own. With the sheet as parent
// the row is deleted with it at the latest.
TVKAttributesSheetAttributeRowViewController *
TVKAttributesSheetWindowController::newAttributeRowViewControllerWithUuid(const QUuid &uuid)
{
    auto *row = new TVKAttributesSheetAttributeRowViewController(m_whiteColor, m_blueColor, uuid);
    row->setParent(this);
    return row;
}

TVKAttributesSheetAddNewAttributeRowViewController *
TVKAttributesSheetWindowController::newAddNewAttributeRowViewController()
{
    auto *row = new TVKAttributesSheetAddNewAttributeRowViewController(m_whiteColor);
    row->setParent(this);
    return row;
}

void TVKAttributesSheetWindowController::updateColorsOfRowViewControllers()
{
    // 0 and 1 select the rows' first and second colour, white and blue. The positions shift when
    // rows come and go, so this runs again after each such change.
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(
        attributeRowViewControllers(), 0, 1);
}

// Collected afresh from the current rows: four controls for each attribute row, one for the
// placeholder, and the two sheet buttons, so two rows give 2 * 4 + 2 = 10. Hidden plus buttons and
// disabled pop-ups are in it too; moveFocusRoundLoop() passes over them.
QList<QWidget *> TVKAttributesSheetWindowController::keyViewLoop() const
{
    QList<QWidget *> loop;
    for (QObject *row : m_rowViewControllers) {
        if (auto *attributeRow
            = qobject_cast<TVKAttributesSheetAttributeRowViewController *>(row)) {
            loop << attributeRow->textField() << attributeRow->popUpButton()
                 << attributeRow->minusButton() << attributeRow->plusButton();
        } else if (auto *addRow
                   = qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(row)) {
            loop << addRow->plusButton();
        }
    }
    loop << m_cancelButton << m_okButton;
    return loop;
}

void TVKAttributesSheetWindowController::updateKeyViewLoop()
{
    // Qt's own chain in the same order, for whatever walks it without this sheet.
    const QList<QWidget *> loop = keyViewLoop();
    for (qsizetype i = 0; i + 1 < loop.size(); ++i) {
        QWidget::setTabOrder(loop.at(i), loop.at(i + 1));
    }
}

// The sheet's own loop has the first say. With the focus outside it the call declines, because of
// the final false, and QDialog moves the focus.
bool TVKAttributesSheetWindowController::focusNextPrevChild(bool next)
{
    // Qt's chain also runs through the scroll view and the title, and past the sheet's edge; the
    // loop holds the controls only and wraps round.
    return EditorSheetViews::moveFocusRoundLoop(this, m_scrollView, keyViewLoop(), next, false)
        || QDialog::focusNextPrevChild(next);
}

void TVKAttributesSheetWindowController::giveFocusToFirstTextField()
{
    const QList<TVKAttributesSheetAttributeRowViewController *> rows
        = attributeRowViewControllers();
    // With the placeholder in place there is no name field to give the focus to.
    if (rows.isEmpty() || rows.size() != m_rowViewControllers.size()) {
        return;
    }
    rows.constFirst()->textField()->setFocus(Qt::OtherFocusReason);
}

double TVKAttributesSheetWindowController::selfWindowFullHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    // Measured on the layout as it stands, so the sheet must have been laid out at its present
    // size.
    return EditorSheetViews::sheetHeightForRows(this, m_scrollView, rowsContainerHeight);
}

void TVKAttributesSheetWindowController::
    setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight)
{
    EditorSheetViews::setSheetHeightKeepingTopEdge(
        this, selfWindowFullHeightCorrespondingToRowsContainerHeight(rowsContainerHeight));
}

void TVKAttributesSheetWindowController::placeholderPlusButtonClicked(
    TVKAttributesSheetAddNewAttributeRowViewController *row)
{
    QLM_ASSERT(m_rowViewControllers.size() == 1 && m_rowViewControllers.constFirst() == row,
               u"invalid count or class"_s);
    // The null UUID gives the row a fresh one, which the attributes file does not hold, so ok()
    // will count it as added.
    TVKAttributesSheetAttributeRowViewController *newRow
        = newAttributeRowViewControllerWithUuid(QUuid());
    newRow->setName(u"New Attribute"_s);
    setRowViewControllers({newRow});
    disableOkButtonWhenRowHasNoType(newRow);
    updateColorsOfRowViewControllers();
    // The views are swapped before the key loop and the focus are set, since both need the new row
    // inside the sheet's window.
    m_rowsContainer->replaceSingleRowWithRow(newRow->view());
    updateKeyViewLoop();
    giveFocusToFirstTextField();
}

void TVKAttributesSheetWindowController::attributePlusButtonClicked(
    TVKAttributesSheetAttributeRowViewController *row)
{
    const QList<TVKAttributesSheetAttributeRowViewController *> rows
        = attributeRowViewControllers();
    QLM_ASSERT(!rows.isEmpty() && rows.size() == m_rowViewControllers.size(),
               u"invalid count or class"_s);
    QLM_ASSERT(rows.constLast() == row, u"invalid row"_s);
    QStringList names;
    for (const TVKAttributesSheetAttributeRowViewController *each : rows) {
        names.append(each->name());
    }
    TVKAttributesSheetAttributeRowViewController *newRow
        = newAttributeRowViewControllerWithUuid(QUuid());
    newRow->setName(
        TVKAttributesSheetNotificationObserver::newAttributeNameBasedOnCurrentAttributeNames(
            names));
    m_rowViewControllers.append(newRow);
    disableOkButtonWhenRowHasNoType(newRow);
    updateColorsOfRowViewControllers();
    // The index is that of the clicked row, the last before the append: with three rows it is 2,
    // and after the append the size is 4, less 2.
    m_rowsContainer->addNewRow(newRow->view(), m_rowViewControllers.size() - 2, row->plusButton());
    row->plusButton()->hide();
    updateKeyViewLoop();
    scrollRowsToBottom();
}

void TVKAttributesSheetWindowController::minusButtonClicked(
    TVKAttributesSheetAttributeRowViewController *row)
{
    const qsizetype index = m_rowViewControllers.indexOf(row);
    QLM_ASSERT(index >= 0, u"index expected"_s);
    QLM_ASSERT(!m_rowViewControllers.isEmpty(), u"positive row count expected"_s);
    // When the only attribute goes, the placeholder takes its place, so the sheet still offers a
    // plus button.
    if (m_rowViewControllers.size() == 1) {
        TVKAttributesSheetAddNewAttributeRowViewController *placeholder
            = newAddNewAttributeRowViewController();
        setRowViewControllers({placeholder});
        m_rowsContainer->replaceSingleRowWithRow(placeholder->view());
        return;
    }
    QWidget *fadeIn = nullptr;
    // When the bottom row goes, the one above becomes last and needs its plus button. index - 1 is
    // valid, since a single row was dealt with above; and with two or more rows each is an
    // attribute row, so the cast finds one.
    if (index == m_rowViewControllers.size() - 1) {
        auto *previous = qobject_cast<TVKAttributesSheetAttributeRowViewController *>(
            m_rowViewControllers.at(index - 1));
        fadeIn = previous->plusButton();
        // Made transparent before it is shown, so that it does not flash up at full strength
        // before the fade.
        WidgetAlpha::setAlphaValue(fadeIn, 0);
        fadeIn->show();
    }
    // Asked before the removal, which can take the focus away from the row's controls.
    QWidget *focus = focusWidget();
    const bool focusWasInRow = focus && row->view() && row->view()->isAncestorOf(focus);
    // The row stack and m_rowViewControllers share their indices, so both removals use the index
    // found at the start.
    m_rowsContainer->removeRowAtIndex(index, fadeIn);
    m_rowViewControllers.removeAt(index);
    row->deleteLater();
    updateColorsOfRowViewControllers();
    updateKeyViewLoop();
    if (focusWasInRow) {
        giveFocusToFirstTextField();
    }
}

void TVKAttributesSheetWindowController::rowAnimationFrame(
    const platform::Notification &notification)
{
    // The height is set first, so that the scroll view already has this frame's size when its
    // position is adjusted.
    setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(m_rowsContainer->intrinsicHeight());
    RowsScrollView::followAnimationFrame(notification, m_scrollView, m_rowsContainer);
}

void TVKAttributesSheetWindowController::scrollRowsToBottom()
{
    RowsScrollView::scrollToBottom(m_scrollView, m_rowsContainer);
}

bool TVKAttributesSheetWindowController::rowHasNoType(
    const TVKAttributesSheetAttributeRowViewController *row) const
{
    // A stored attribute keeps the type it was stored with, whatever it is; a new one must get
    // one, or its values could never be read or written.
    return !m_storedUuids.contains(row->uuid()) && row->type().isEmpty();
}

bool TVKAttributesSheetWindowController::someRowHasNoType() const
{
    const QList<TVKAttributesSheetAttributeRowViewController *> rows
        = attributeRowViewControllers();
    // With the placeholder showing, the list is empty and the result false, so a missing type does
    // not block an OK that stores no attributes.
    return std::any_of(rows.cbegin(), rows.cend(),
                       [this](const auto *row) { return rowHasNoType(row); });
}

void TVKAttributesSheetWindowController::disableOkButtonWhenRowHasNoType(
    const TVKAttributesSheetAttributeRowViewController *row)
{
    // Works in one direction: OK is switched off for a new row without a type, and otherwise left
    // as it is, for instance disabled because of an empty name.
    if (rowHasNoType(row)) {
        m_okButton->setEnabled(false);
    }
}

void TVKAttributesSheetWindowController::updateOkButton()
{
    QStringList names;
    for (const TVKAttributesSheetAttributeRowViewController *row : attributeRowViewControllers()) {
        names.append(row->name());
    }
    // Equal names and names of built-in columns do not disable OK; ok() reports those with an
    // alert that states the problem.
    m_okButton->setEnabled(!m_attributesReadFailed
                           && !ArrayQLMContainStrings::containsEmptyStringAfterTrimming(names)
                           && !someRowHasNoType());
}

// Runs the backup, the name checks, the comparison with the file, a question if data is in use,
// and then commit(). The attributes on disk are not written before commit(), so an early return
// leaves the sheet open for another try, with the names perhaps trimmed.
void TVKAttributesSheetWindowController::ok(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_attributesReadFailed) {
        // The sheet does not know the stored attributes; committing it would delete them.
        return;
    }
    if (someRowHasNoType()) {
        // Return reaches here with OK disabled too.
        platform::Alerts::beep();
        return;
    }
    TVKInnerLibraryViewControllerInterface *inner = m_innerLibraryViewController;
    QLM_ASSERT(inner && inner->libraryWindowControllerInterface(),
               u"backup weak helper expected"_s);
    {
        TVKLibraryBackupWeakHelper backup(inner->libraryWindowControllerInterface());
        platform::Error error;
        // Made before the names are checked, so an OK that is refused for a name has made a backup
        // already. Without a backup nothing is changed.
        if (!backup.performBackupWithWhenString(u"beforeChangingAttributes"_s, &error)) {
            QLM_ERROR(u"Unable to perform backup of library. Error: "_s + error.description());
            AlertCustom::failureModalAlert(backupFailure(error));
            return;
        }
        if (!backup.deleteOldBackupsWithError(&error)) {
            QLM_ERROR(u"Unable to delete old backups. Error: "_s + error.description());
            AlertCustom::failureModalAlert(backupFailure(error));
            return;
        }
    }

    const QList<TVKAttributesSheetAttributeRowViewController *> rows
        = attributeRowViewControllers();
    QList<QUuid> uuids;
    QStringList types;
    QStringList names;
    for (TVKAttributesSheetAttributeRowViewController *row : rows) {
        // The trimmed name goes back into the field, so the user sees the name that will be
        // stored.
        row->setName(row->name().trimmed());
        // Appended in step with the names, so that index i means the same row in rows, uuids,
        // types and names; the checks below and commit() rely on it.
        uuids.append(row->uuid());
        types.append(row->type());
        names.append(row->name());
    }

    // The placeholder gives no rows: there are no names to check, and the lists to commit are
    // empty.
    if (!rows.isEmpty()) {
        qsizetype index = 0;
        if (ArrayQLMContainStrings::containsEmptyStringAfterTrimming(names, &index)) {
            showNameCheckFailure(u"Attribute names cannot be empty."_s, rows.at(index));
            return;
        }
        // Compared without case, so Rating and rating clash; index then leads to a row whose field
        // gets the focus.
        if (ArrayQLMContainStrings::containsCaseInsensitiveEqualStringsAfterTrimming(names,
                                                                                     &index)) {
            showNameCheckFailure(u"Attribute names should be unique."_s, rows.at(index));
            return;
        }
        for (const QString &title : kBuiltInColumnTitles) {
            if (ArrayQLMContainStrings::containsStringCaseInsensitiveAfterTrimming(names, title,
                                                                                   &index)) {
                showNameCheckFailure(u"Attribute names cannot be "_s + AlertCustom::quoted(title)
                                         + u'.',
                                     rows.at(index));
                return;
            }
        }
    }

    QList<QUuid> storedUuids;
    platform::Error error;
    // Read again and not taken from m_storedUuids: an earlier OK may have written the file and
    // then failed to remove columns, and the comparison has to start from what the file lists now.
    // Types and names are not needed, hence the null pointers.
    if (!TVKInnerLibraryAttributesFileWeakHelper(inner).attributeUuids(&storedUuids, nullptr,
                                                                       nullptr, &error)) {
        QLM_ERROR(u"Unable to obtain attributes. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read,
            u"Nothing was changed; your edits stay in the sheet."_s));
        return;
    }
    // With A, B and C stored and rows A, C and D, B is deleted and D is added. A renamed row keeps
    // its UUID and is in neither list.
    QList<QUuid> deletedUuids;
    for (const QUuid &uuid : std::as_const(storedUuids)) {
        if (!uuids.contains(uuid)) {
            deletedUuids.append(uuid);
        }
    }
    QList<QUuid> addedUuids;
    for (const QUuid &uuid : std::as_const(uuids)) {
        if (!storedUuids.contains(uuid)) {
            addedUuids.append(uuid);
        }
    }

    TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    TVKInnerLibraryStoredSidebarItemsHelper *sidebarItems
        = inner->innerLibraryStoredSidebarItemsHelper();
    QLM_ASSERT(items, u"ih expected"_s);
    QLM_ASSERT(sidebarItems, u"ssih expected"_s);
    bool hasValues = false;
    QStringList deletedUuidStrings;
    for (const QUuid &uuid : std::as_const(deletedUuids)) {
        const QString key = QLMUuid::canonicalString(uuid);
        deletedUuidStrings.append(key);
        for (const std::shared_ptr<TVKItem> &item : items->allItemsSet()) {
            // An invalid variant means that the item holds no value for the attribute in memory.
            // One item with a value is enough to call for the warning.
            if (item->valueForKey(key).isValid()) {
                hasValues = true;
                break;
            }
        }
        if (hasValues) {
            break;
        }
    }
    // Memory holds no value for an attribute whose type plug-in is missing, nor for one whose
    // stored values could not be decoded: the file knows whether the column holds any.
    if (!hasValues && !deletedUuidStrings.isEmpty()
        && !TVKInnerLibrarySQLiteItemsFileWeakHelper(inner).attributeColumnsHoldAValue(
            deletedUuidStrings, &hasValues, &error)) {
        QLM_ERROR(u"Unable to find out whether deleted attributes hold values. Error: "_s
                  + error.description());
        AlertCustom::Failure failure;
        failure.message
            = u"The items of %1 could not be read."_s.arg(AlertCustom::theLibrary(libraryName()));
        failure.error = error;
        failure.access = ErrorCustom::Access::Read;
        failure.advice = u"Nothing was changed; your edits stay in the sheet."_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    const std::optional<QSet<QString>> inSmartLists
        = sidebarItems
              ->associatedUuidStringsOfItemFiltersInSmartListsThatAreAttributeUuidStringsWithError(
                  &error);
    // An empty optional is a failed read; an empty set is a valid answer and means that no smart
    // list filters by an attribute.
    if (!inSmartLists) {
        QLM_ERROR(u"Unable to obtain ausiuisl. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read,
            u"Nothing was changed; your edits stay in the sheet."_s));
        return;
    }
    QSet<QString> deletedInSmartLists;
    for (const QString &uuidString : std::as_const(deletedUuidStrings)) {
        if (inSmartLists->contains(uuidString)) {
            deletedInSmartLists.insert(uuidString);
        }
    }
    const bool usedBySmartLists = !deletedInSmartLists.isEmpty();

    // Additions and renames alone come through here without a question, as do deletions of
    // attributes that nothing uses.
    if (!hasValues && !usedBySmartLists) {
        commit(uuids, types, names, addedUuids, deletedUuids);
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Critical;
    alert.messageText = u"Delete an attribute that is in use?"_s;
    alert.informativeText = hasValues
        ? u"You are about to delete an attribute that is in use. All data associated with it will "
          u"be lost. This operation cannot be undone."_s
        : u"You are about to delete an attribute that is being used in smart lists. The "
          u"corresponding smart list entries will be removed. This operation cannot be undone."_s;
    // A smart list that loses its conditions selects other items afterwards (with no condition
    // left, the whole library): the user is told which ones, whichever text came first.
    if (usedBySmartLists) {
        alert.informativeText
            += u"\n\n"_s
            + smartListsLosingConditionsText(
                   sidebarItems->titlesOfSmartListsWithConditionsAssociatedWithAnyOf(
                       deletedInSmartLists));
    }
    // The handler depends on this order: Cancel is the first button and Yes the second.
    alert.buttonTitles = {u"Cancel"_s, u"Yes"_s};
    // The handler may run after ok() has returned, so it holds the sheet weakly and has its own
    // copies of the lists; the commit uses the rows as they were when OK was pressed.
    QPointer<TVKAttributesSheetWindowController> guard(this);
    platform::Alerts::beginSheet(
        alert, this, [guard, uuids, types, names, addedUuids, deletedUuids](int returnCode) {
            if (!guard) {
                return;
            }
            if (returnCode == platform::AlertFirstButtonReturn) {
                return;
            }
            QLM_ASSERT(returnCode == platform::AlertSecondButtonReturn, u"invalid return code"_s);
            guard->commit(uuids, types, names, addedUuids, deletedUuids);
        });
}

// Refuses an OK for one row's name. Sheet and field are held weakly, since either may be gone when
// the alert ends; if both are there, the focus goes to the name to be corrected.
void TVKAttributesSheetWindowController::showNameCheckFailure(
    const QString &message, TVKAttributesSheetAttributeRowViewController *row)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = u"Please fix this problem and try again."_s;
    alert.buttonTitles = {u"OK"_s};
    QPointer<TVKAttributesSheetWindowController> guard(this);
    QPointer<QLineEdit> field = row->textField();
    platform::Alerts::beginSheet(alert, this, [guard, field](int) {
        if (guard && field) {
            guard->activateWindow();
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The steps are ordered so that a failure between them does not leave a new attribute listed
// without its column: first the new columns, then the list, then the removal of columns no longer
// listed. The sheet stays open after a failure, and the next OK starts over, passing over columns
// that exist already.
void TVKAttributesSheetWindowController::commit(const QList<QUuid> &uuids, const QStringList &types,
                                                const QStringList &names,
                                                const QList<QUuid> &addedUuids,
                                                const QList<QUuid> &deletedUuids)
{
    TVKInnerLibraryViewControllerInterface *inner = m_innerLibraryViewController;
    QLM_ASSERT(inner, u"fail"_s);
    platform::Error error;

    // 1. The columns of the new attributes, so that no attribute is ever listed without one (its
    // values would never be saved). A column that an earlier failed OK added counts as added.
    const std::optional<QStringList> columns
        = TVKInnerLibrarySQLiteItemsFileWeakHelper(inner).columnNamesWithError(&error);
    // The names are read once, before any column is added; step 3 looks up the columns to remove
    // in this same list.
    if (!columns) {
        QLM_ERROR(u"Unable to add column. Error: "_s + error.description());
        AlertCustom::failureModalAlert(commitFailure(error));
        return;
    }
    for (const QUuid &uuid : addedUuids) {
        const QString column = QLMUuid::canonicalString(uuid);
        if (containsCaseInsensitive(*columns, column)) {
            continue;
        }
        if (commitStepFailsForTesting(CommitStep::AddColumns, &error)
            || !TVKInnerLibrarySQLiteItemsFileWeakHelper(inner).addNewBlobColumnWithName(column,
                                                                                         &error)) {
            QLM_ERROR(u"Unable to add column. Error: "_s + error.description());
            AlertCustom::failureModalAlert(commitFailure(error));
            return;
        }
    }

    // 2. attributes.plist lists exactly the sheet's rows, in row order, written at once.
    QVariantList array;
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        array.append(QVariantMap{{TVKInnerLibraryAttributesFileWeakHelper::kUuidKey,
                                  QLMUuid::canonicalString(uuids.at(i))},
                                 {TVKInnerLibraryAttributesFileWeakHelper::kTypeKey, types.at(i)},
                                 {TVKInnerLibraryAttributesFileWeakHelper::kNameKey, names.at(i)}});
    }
    // The whole list is replaced, so a deleted attribute leaves the file simply by not being in
    // the array.
    if (commitStepFailsForTesting(CommitStep::WriteAttributes, &error)
        || !TVKInnerLibraryAttributesFileWeakHelper(inner).writeArrayToAttributesFile(array,
                                                                                      &error)) {
        QLM_ERROR(u"Unable to add attributes. Error: "_s + error.description());
        AlertCustom::Failure failure = commitFailure(error);
        failure.subject = u"attributes file"_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    // From here on cancel() has to end the sheet as changed, even if the next step fails.
    m_attributesFileWritten = true;

    // 3. The columns of the deleted attributes, and those an earlier failed OK left behind; a
    // failure here leaves columns that no attribute names, which nothing reads.
    QStringList toRemove;
    QStringList candidates = m_columnsLeftToRemove;
    for (const QUuid &uuid : deletedUuids) {
        candidates.append(QLMUuid::canonicalString(uuid));
    }
    for (const QString &column : std::as_const(candidates)) {
        // A candidate may have no column, or be listed twice: with X left over, X and Y deleted
        // and just X in the table, toRemove holds X once.
        if (containsCaseInsensitive(*columns, column) && !toRemove.contains(column)) {
            toRemove.append(column);
        }
    }
    if (!toRemove.isEmpty()) {
        if (commitStepFailsForTesting(CommitStep::RemoveColumns, &error)
            || !TVKInnerLibrarySQLiteItemsFileWeakHelper(inner).removeColumnsWithNames(toRemove,
                                                                                       &error)) {
            // Remembered for the next OK, which will not find these UUIDs in the attributes file
            // and so would not count them as deleted.
            m_columnsLeftToRemove = toRemove;
            QLM_ERROR(u"Unable to remove columns. Error: "_s + error.description());
            // attributes.plist holds the new attributes already: only the space of the deleted
            // ones' values is left to free, at the next OK.
            AlertCustom::Failure failure = commitFailure(error);
            // The text of commitFailure() says that the attributes could not be changed, which
            // does not hold after step 2, so message and advice are replaced.
            failure.message = u"The values of the deleted attributes could not be removed from "
                              u"%1."_s.arg(AlertCustom::theLibrary(libraryName()));
            failure.advice = u"The attributes are changed; the values are removed at the next OK "
                             u"once the library can be written."_s;
            AlertCustom::failureModalAlert(failure);
            return;
        }
    }
    m_columnsLeftToRemove.clear();
    // 0 stands for changed attributes; cancel() uses 1 for a sheet that wrote no attributes file.
    endSheetWithReturnCode(0);
}

void TVKAttributesSheetWindowController::cancel(QObject *sender)
{
    Q_UNUSED(sender);
    // Once an OK wrote attributes.plist, the library's attributes have changed even when a later
    // step failed: the sheet then ends as OK, so that the list, the pane and the smart lists
    // follow the file instead of showing attributes that are gone.
    endSheetWithReturnCode(m_attributesFileWritten ? 0 : 1);
}

void TVKAttributesSheetWindowController::reject()
{
    // In a QDialog, Escape and the window's close button arrive here; through cancel() they get
    // the same return code as the Cancel button.
    cancel(this);
}

QString TVKAttributesSheetWindowController::libraryName() const
{
    return m_innerLibraryViewController ? m_innerLibraryViewController->libraryName() : QString();
}

namespace {

// The attributes could not be changed on disk; the user's edits wait in the sheet.
AlertCustom::Failure editsKeptFailure(const QString &message, const platform::Error &error)
{
    AlertCustom::Failure failure;
    failure.message = message;
    failure.error = error;
    // A default that callers can overwrite, as commit() does for the attributes file.
    failure.subject = u"library"_s;
    failure.advice = u"Your edits stay in the sheet; press OK again once the library can be "
                     u"written."_s;
    return failure;
}

} // namespace

AlertCustom::Failure
TVKAttributesSheetWindowController::backupFailure(const platform::Error &error) const
{
    return editsKeptFailure(
        u"The backup of %1 could not be made, so its attributes were not changed."_s.arg(
            AlertCustom::theLibrary(libraryName())),
        error);
}

AlertCustom::Failure
TVKAttributesSheetWindowController::commitFailure(const platform::Error &error) const
{
    return editsKeptFailure(
        u"The attributes of %1 could not be changed."_s.arg(AlertCustom::theLibrary(libraryName())),
        error);
}

QWidget *TVKAttributesSheetWindowController::sheetParent() const
{
    return EditorSheetViews::sheetParent(this);
}

void TVKAttributesSheetWindowController::endSheetWithReturnCode(int returnCode)
{
    EditorSheetViews::endSheet(this, returnCode);
}

void TVKAttributesSheetWindowController::setCommitStepFailureForTesting(
    std::optional<CommitStep> step)
{
    // An empty optional switches the failure off again; the setting outlives the sheet, so a test
    // has to reset it.
    failingCommitStep() = step;
}
