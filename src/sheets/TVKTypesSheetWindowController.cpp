/*
 * Runs the sheet that manages file types either as one list of allowed extensions or as named
 * groups with a row each, and hands the outcome back as a TVKTypesSheetInfo. The constructor
 * builds both mode views once and loads the stored settings into one of them. From then on
 * m_boxContentView tells which mode is on, and sizing, checking and the result go by it. OK
 * normalises the input, checks the groups, asks before smart list entries are lost and then ends
 * with 0, unless the saver refuses. Cancel ends with 1.
 */
#include "sheets/TVKTypesSheetWindowController.h"

#include "companion/widgets/QLMTokenTextField.h"
#include "companion/widgets/QLMTokenTextView.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/RowsScrollView.h"
#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/Alert.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheet.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKTypesSheetNotificationObserver.h"
#include "sheets/TVKTypesSheetRowViewController.h"
#include "storage/AlertCustom.h"
#include "storage/ArrayArray.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"
#include "storage/widgets/WindowQLMSheetScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

using EditorSheetViews::layOutNow;
using EditorSheetViews::makeButton;

namespace {

// The checkboxes' height, and the space between the type-groups checkbox and the rows.
constexpr int kCheckboxHeight = 24;
constexpr int kSpaceAboveRows = 8;

// These two names are reserved: showProblemWithTypeGroupsIfAny() refuses a group that bears either
// of them in any mix of upper and lower case.
const QString kOtherGroupName = u"Other"_s;
const QString kNoneGroupName = u"None"_s;
// Keep this text equal to the constant in TVKTypesSheetNotificationObserver.cpp. The first row is
// named from here and appended rows from there, so that "New Type Group" is followed by "New Type
// Group 2".
const QString kNewTypeGroupName = u"New Type Group"_s;
const QString kPleaseFixText = u"Please fix this problem and try again."_s;

QString trimmed(const QString &name)
{
    // QString::trimmed() drops white space and line breaks alike.
    return name.trimmed();
}

// Group names compare ignoring case, and an accented letter typed precomposed or decomposed is
// one letter.
QString comparableName(const QString &name)
{
    // Decomposing comes first, so that "É" as one character and as E plus a combining accent both
    // end as "e" plus the accent. The result is for comparing and is not shown or stored.
    return name.normalized(QString::NormalizationForm_D).toCaseFolded();
}

} // namespace

// buildWindow() has to run first, because the later steps fill and read its widgets. Without a
// list of UUIDs the optional stays empty, which confirmOrEnd() treats like an empty list: no group
// is in use.
TVKTypesSheetWindowController::TVKTypesSheetWindowController(
    const TVKTypesSheetInfo &typesSheetInfo,
    const std::optional<QList<QUuid>> &typeGroupUuidsInUseInSmartLists,
    bool otherTypeGroupIsReferredToInAtLeastOneSmartList, QWidget *parent)
    : QDialog(parent)
    , m_otherTypeGroupIsReferredToInAtLeastOneSmartList(
          otherTypeGroupIsReferredToInAtLeastOneSmartList)
{
    buildWindow();
    if (typeGroupUuidsInUseInSmartLists) {
        // The caller parses the UUID strings of the smart-list filters; one that did not parse
        // refers to no group and cannot be lost.
        QList<QUuid> uuids;
        for (const QUuid &uuid : *typeGroupUuidsInUseInSmartLists) {
            if (uuid.isNull()) {
                QLM_WARNING(
                    u"Warning: a null type group UUID in use in smart lists was ignored."_s);
                continue;
            }
            uuids.append(uuid);
        }
        m_typeGroupUuidsInUseInSmartLists = uuids;
    }
    m_typesSheetNotificationObserver = std::make_unique<TVKTypesSheetNotificationObserver>(this);

    if (typesSheetInfo.extensionsMode) {
        QStringList tokens;
        for (const QString &extension : typesSheetInfo.allowedImportExtensions) {
            // Exact repeats are dropped and the order is kept: pdf, jpg, pdf becomes pdf, jpg.
            // Spellings that differ in case, such as PDF, stay until OK normalises the list.
            if (!tokens.contains(extension)) {
                tokens.append(extension);
            }
        }
        m_fileExtensionsModeTokenTextView->insertTokens(tokens);
        // A stored list of blanks only shows as no restriction.
        changeToFileExtensionsModeShowingTokenField(
            !m_fileExtensionsModeTokenTextView->tokens().isEmpty(), false);
    } else {
        m_typeGroupsModeCheckbox->setChecked(
            typesSheetInfo.allowTheImportingOfFilesInSpecifiedGroupsOnly);
        // With no stored groups the rows stay empty here, and the mode change below supplies a
        // single new row.
        if (!typesSheetInfo.groupNames.isEmpty()) {
            refreshRowsContainerWithGroupUuids(typesSheetInfo.groupUuids, typesSheetInfo.groupNames,
                                               typesSheetInfo.groupExtensionsArrays);
        }
        changeToTypeGroupsModeWithAnimation(false);
    }
}

TVKTypesSheetWindowController::~TVKTypesSheetWindowController()
{
    // The observer goes first, so that no row or animation notification is acted on while the rows
    // are being deleted. The row controllers have no QObject parent, so they must be deleted here;
    // their views belong to the rows container and go with the widgets.
    m_typesSheetNotificationObserver.reset();
    qDeleteAll(m_typeGroupsModeRowViewControllers);
    m_typeGroupsModeRowViewControllers.clear();
}

void TVKTypesSheetWindowController::buildWindow()
{
    setObjectName(u"TypesSheetWindow"_s);
    setWindowTitle(u"File Types"_s);

    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 16, 0, 10);
    topLayout->setSpacing(12);
    auto *label = new QLabel(u"Manage types using:"_s, top);
    // The two modes are switched by their actions, which keep exactly one of them on.
    m_fileExtensionsRadioButton = new QRadioButton(u"File extensions"_s, top);
    m_fileExtensionsRadioButton->setObjectName(u"fileExtensionsRadioButton"_s);
    // Without auto-exclusivity a click on the radio that is already on switches it off, which is
    // why both handlers set it back before they return.
    m_fileExtensionsRadioButton->setAutoExclusive(false);
    m_typeGroupsRadioButton = new QRadioButton(u"Type groups"_s, top);
    m_typeGroupsRadioButton->setObjectName(u"typeGroupsRadioButton"_s);
    m_typeGroupsRadioButton->setAutoExclusive(false);
    topLayout->addWidget(label);
    topLayout->addWidget(m_fileExtensionsRadioButton);
    topLayout->addWidget(m_typeGroupsRadioButton);
    topLayout->addStretch(1);
    // A fixed height sets the maximum height as well, and modeViewBoxTopDistance() reads that
    // value. The bottom part does the same, so the sheet's height can be worked out before any
    // layout has run.
    top->setFixedHeight(top->sizeHint().height());
    m_topView = top;
    // clicked is emitted for a click but not for setChecked(), so the mode changes can set both
    // radios without calling these handlers again.
    connect(m_fileExtensionsRadioButton, &QRadioButton::clicked, this,
            [this] { fileExtensionsRadioButton(m_fileExtensionsRadioButton); });
    connect(m_typeGroupsRadioButton, &QRadioButton::clicked, this,
            [this] { typeGroupsRadioButton(m_typeGroupsRadioButton); });

    m_modeViewBox = new QFrame(this);
    m_modeViewBox->setObjectName(u"modeViewBox"_s);
    m_modeViewBox->setFrameShape(QFrame::NoFrame);
    m_modeViewBox->setAutoFillBackground(false);
    auto *boxLayout = new QVBoxLayout(m_modeViewBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);

    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 12, 0, 16);
    bottomLayout->addStretch(1);
    m_cancelButton = makeButton(u"Cancel"_s, u"cancelButton"_s, bottom);
    m_okButton = makeButton(u"OK"_s, u"okButton"_s, bottom);
    m_okButton->setDefault(true);
    bottomLayout->addWidget(m_cancelButton);
    bottomLayout->addWidget(m_okButton);
    bottom->setFixedHeight(bottom->sizeHint().height());
    m_bottomView = bottom;
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { ok(m_okButton); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);
    // The sheet's size is set from its mode and rows, not from the layout's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(top);
    // Only the box stretches, so it takes up whatever height the fixed parts above and below leave
    // over.
    layout->addWidget(m_modeViewBox, 1);
    layout->addWidget(bottom);

    // Both views are built now and kept for the sheet's lifetime, hidden while not in use.
    // Switching modes therefore loses neither the typed extensions nor the rows.
    m_fileExtensionsModeView = buildFileExtensionsModeView();
    m_typeGroupsModeView = buildTypeGroupsModeView();

    // The 40 is the left and right margin of 20 each set above. This is a starting size; the mode
    // chosen in the constructor sets the real one.
    resize(kFileExtensionsModeBoxWidth + 40, 200);
    layOutNow(this);
}

// Builds the part both modes share, a view with its checkbox on top, and returns the checkbox and
// the layout through the last two parameters so that the caller can add its own content below. The
// spacing is zero and the checkbox height fixed because the height calculation counts on both.
QWidget *TVKTypesSheetWindowController::makeModeView(const QString &objectName,
                                                     const QString &checkboxTitle,
                                                     const QString &checkboxObjectName,
                                                     QCheckBox **checkbox, QVBoxLayout **layout)
{
    auto *view = new QWidget(this);
    view->setObjectName(objectName);
    *layout = new QVBoxLayout(view);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    *checkbox = new QCheckBox(checkboxTitle, view);
    (*checkbox)->setObjectName(checkboxObjectName);
    (*checkbox)->setFixedHeight(kCheckboxHeight);
    (*layout)->addWidget(*checkbox);
    return view;
}

QWidget *TVKTypesSheetWindowController::buildFileExtensionsModeView()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = makeModeView(
        u"fileExtensionsModeView"_s,
        u"Allow the importing of files with the specified extensions only"_s,
        u"fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox"_s,
        &m_fileExtensionsModeCheckbox, &layout);
    connect(m_fileExtensionsModeCheckbox, &QCheckBox::clicked, this, [this] {
        fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox(
            m_fileExtensionsModeCheckbox);
    });

    // This wrapper holds the list together with the gap of 4 above it, so hiding it removes both.
    // Whether it is hidden also records whether the restriction is on: typesSheetInfo() reads it.
    m_fileExtensionsModeTokenTextViewScrollView = new QWidget(view);
    m_fileExtensionsModeTokenTextViewScrollView->setObjectName(
        u"fileExtensionsModeTokenTextViewScrollView"_s);
    auto *scrollLayout = new QVBoxLayout(m_fileExtensionsModeTokenTextViewScrollView);
    scrollLayout->setContentsMargins(0, 4, 0, 0);
    m_fileExtensionsModeTokenTextView
        = new QLMTokenTextView(m_fileExtensionsModeTokenTextViewScrollView);
    m_fileExtensionsModeTokenTextView->setObjectName(u"fileExtensionsModeTokenTextView"_s);
    m_fileExtensionsModeTokenTextView->setPlaceholderText(
        u"Extensions, separated by commas: pdf, jpg, png"_s);
    // Tab moves on to the next control instead of typing a tab character into the list.
    m_fileExtensionsModeTokenTextView->setTabChangesFocus(true);
    // The list is as high as the box leaves it (a few lines), less than a text area asks for.
    m_fileExtensionsModeTokenTextView->setMinimumHeight(1);
    scrollLayout->addWidget(m_fileExtensionsModeTokenTextView);
    layout->addWidget(m_fileExtensionsModeTokenTextViewScrollView, 1);
    view->hide();
    return view;
}

QWidget *TVKTypesSheetWindowController::buildTypeGroupsModeView()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = makeModeView(
        u"typeGroupsModeView"_s, u"Allow the importing of files in the specified groups only"_s,
        u"typeGroupsModeAllowTheImportingOfFilesInSpecifiedGroupsOnlyCheckbox"_s,
        &m_typeGroupsModeCheckbox, &layout);
    m_typeGroupsModeScrollViewTopSpacer = new QWidget(view);
    // This gap is counted in typeGroupsModeScrollViewTopConstraint(), so its height and that sum
    // have to change together.
    m_typeGroupsModeScrollViewTopSpacer->setFixedHeight(kSpaceAboveRows);
    layout->addWidget(m_typeGroupsModeScrollViewTopSpacer);

    m_typeGroupsModeRowsContainer = new TVKRowsContainer;
    m_typeGroupsModeRowsContainer->setObjectName(u"typeGroupsModeRowsContainer"_s);
    m_typeGroupsModeRowsContainer->setAutoFillBackground(false);
    m_typeGroupsModeScrollView = EditorSheetViews::makeRowsScrollView(
        u"typeGroupsModeScrollView"_s, m_typeGroupsModeRowsContainer, view);
    layout->addWidget(m_typeGroupsModeScrollView, 1);
    view->hide();
    return view;
}

double TVKTypesSheetWindowController::typeGroupsModeScrollViewTopConstraint() const
{
    // 24 for the checkbox and 8 for the spacer make 32, the distance from the top of the box to
    // the rows. It is true only while the view's layout has no margins or spacing.
    return kCheckboxHeight + kSpaceAboveRows;
}

// MARK: Actions

void TVKTypesSheetWindowController::fileExtensionsRadioButton(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_boxContentView == m_fileExtensionsModeView) {
        // A click on the chosen radio keeps it chosen.
        m_fileExtensionsRadioButton->setChecked(true);
        return;
    }
    // The list opens only when it has entries and its checkbox is on. Coming back with an emptied
    // list therefore shows the mode collapsed and unchecked.
    const bool show = !m_fileExtensionsModeTokenTextView->tokens().isEmpty()
        && m_fileExtensionsModeCheckbox->isChecked();
    changeToFileExtensionsModeShowingTokenField(show, true);
}

void TVKTypesSheetWindowController::typeGroupsRadioButton(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_boxContentView == m_typeGroupsModeView) {
        m_typeGroupsRadioButton->setChecked(true);
        return;
    }
    changeToTypeGroupsModeWithAnimation(true);
}

void TVKTypesSheetWindowController::
    fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox(QObject *sender)
{
    Q_UNUSED(sender);
    // The checkbox has already changed when clicked arrives, so isChecked() is the state the user
    // wants.
    changeToFileExtensionsModeShowingTokenField(m_fileExtensionsModeCheckbox->isChecked(), true);
}

void TVKTypesSheetWindowController::cancel(QObject *sender)
{
    Q_UNUSED(sender);
    endSheetWithReturnCode(1);
}

void TVKTypesSheetWindowController::reject()
{
    // QDialog sends Escape and the window's close button here. Going through cancel() ends the
    // sheet with 1 in the same way as the button, instead of just hiding the dialog.
    cancel(this);
}

QWidget *TVKTypesSheetWindowController::sheetParent() const
{
    return EditorSheetViews::sheetParent(this);
}

void TVKTypesSheetWindowController::setSaver(Saver saver)
{
    m_saver = std::move(saver);
}

void TVKTypesSheetWindowController::endSheetWithReturnCode(int returnCode)
{
    // The saver is asked for code 0 alone. When it returns false the sheet stays up with its
    // contents, so the user can try again; without a saver the sheet simply ends. typesSheetInfo()
    // reads the live widgets, so it has to be called before the sheet ends.
    if (returnCode == 0 && m_saver && !m_saver(typesSheetInfo())) {
        return;
    }
    EditorSheetViews::endSheet(this, returnCode);
}

// MARK: Modes

void TVKTypesSheetWindowController::changeToFileExtensionsModeShowingTokenField(bool show,
                                                                                bool withAnimation)
{
    // The window is resized in one step: an animated resize would block the main thread for the
    // same effect.
    Q_UNUSED(withAnimation);
    QWidget *list = m_fileExtensionsModeTokenTextViewScrollView;
    const auto resize = [this](bool withList) {
        const int boxHeight = withList ? kFileExtensionsModeBoxHeightWithTokenList
                                       : kFileExtensionsModeBoxHeightWithoutTokenList;
        const double height = modeViewBoxTopDistance() + boxHeight + modeViewBoxBottomDistance();
        setSheetSize(int(kFileExtensionsModeBoxWidth + modeViewBoxHorizontalMargins()), height);
    };
    // In this mode already, just the list opens or closes, and nothing moves when it is as asked.
    // isHidden() gives the list's own state even while the sheet is not on screen, where
    // isVisible() would be false in both cases.
    if (m_boxContentView == m_fileExtensionsModeView) {
        if (!show && !list->isHidden()) {
            m_fileExtensionsModeCheckbox->setChecked(false);
            // Closing hides the list before the sheet shrinks, and opening enlarges the sheet
            // before the list appears, so the visible list is not squeezed into the small box.
            list->hide();
            resize(false);
        } else if (show && list->isHidden()) {
            m_fileExtensionsModeCheckbox->setChecked(true);
            resize(true);
            list->show();
            m_fileExtensionsModeTokenTextView->setFocus();
        }
    } else {
        m_typeGroupsRadioButton->setChecked(false);
        m_fileExtensionsRadioButton->setChecked(true);
        m_fileExtensionsModeCheckbox->setChecked(show);
        list->setHidden(!show);
        // The box is emptied while the size changes, so that neither view is laid out at a size
        // meant for the other mode. The other mode change does the same.
        setBoxContentView(nullptr);
        resize(show);
        setBoxContentView(m_fileExtensionsModeView);
        if (show) {
            m_fileExtensionsModeTokenTextView->setFocus();
        }
    }
    // OK may have been disabled by a blank group name. Names do not count in this mode, so this
    // enables it again.
    updateEnabledStateOfOkButton();
}

void TVKTypesSheetWindowController::changeToTypeGroupsModeWithAnimation(bool animate)
{
    Q_UNUSED(animate);
    m_fileExtensionsRadioButton->setChecked(false);
    m_typeGroupsRadioButton->setChecked(true);
    // There are no rows when no groups were stored or when the last one was removed. The new row
    // has to exist before the height is computed, since the rows determine it.
    if (m_typeGroupsModeRowViewControllers.isEmpty()) {
        refreshRowsContainerWithOneBrandNewRow();
    }
    double height = selfWindowFullHeightCorrespondingToRowsContainerHeight(
        m_typeGroupsModeRowsContainer->intrinsicHeight());
    QWidget *parent = sheetParent();
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(this);
    // The height can be limited to the screen only once the sheet is attached to a window. Before
    // that the full height is used, and showEvent() fits it later.
    if (parent && visible) {
        height = WindowQLMSheetScreenFit::verticallyFittedSheetContentViewHeight(
            height, WindowYUpFrame::titleBarAndToolbarHeight(parent), visible->height);
    }
    setBoxContentView(nullptr);
    setSheetSize(int(kTypeGroupsModeBoxWidth + modeViewBoxHorizontalMargins()), height);
    setBoxContentView(m_typeGroupsModeView);
    if (!m_typeGroupsModeRowViewControllers.isEmpty()) {
        m_typeGroupsModeRowViewControllers.first()->groupNameTextField()->setFocus();
    }
    updateEnabledStateOfOkButton();
}

void TVKTypesSheetWindowController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QWidget *parent = sheetParent();
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(this);
    if (m_boxContentView != m_typeGroupsModeView || !parent || !visible) {
        return;
    }
    const double height = WindowQLMSheetScreenFit::verticallyFittedSheetContentViewHeight(
        selfWindowFullHeightCorrespondingToRowsContainerHeight(
            m_typeGroupsModeRowsContainer->intrinsicHeight()),
        WindowYUpFrame::titleBarAndToolbarHeight(parent), visible->height);
    // Showing the sheet can make it lower but not higher. A fitted height of 500.2 rounds up to
    // 501, so a sheet 640 high is cut to 501 and one of 501 is left alone.
    if (int(std::ceil(height)) < this->height()) {
        setSheetSize(width(), height);
    }
}

// The parts above and below the box have fixed heights, so the distances hold whatever the
// sheet's size is now (a layout squeezed below its minimum would misplace the box).
double TVKTypesSheetWindowController::modeViewBoxTopDistance()
{
    return layout()->contentsMargins().top() + m_topView->maximumHeight();
}

double TVKTypesSheetWindowController::modeViewBoxBottomDistance()
{
    return m_bottomView->maximumHeight() + layout()->contentsMargins().bottom();
}

double TVKTypesSheetWindowController::modeViewBoxHorizontalMargins() const
{
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + margins.right();
}

double TVKTypesSheetWindowController::selfWindowFullHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    QLM_ASSERT(m_typeGroupsModeScrollViewTopSpacer, u"constraint expected"_s);
    // The checkbox and the gap lie inside the box but above the rows, so they are added to the
    // upper part. What remains for the box is then the rows' share.
    return EditorSheetViews::sheetHeightForRows(typeGroupsModeScrollViewTopConstraint()
                                                    + modeViewBoxTopDistance(),
                                                modeViewBoxBottomDistance(), rowsContainerHeight);
}

void TVKTypesSheetWindowController::setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(
    double rowsContainerHeight)
{
    const double height
        = selfWindowFullHeightCorrespondingToRowsContainerHeight(rowsContainerHeight);
    // A sheet that is not attached, not visible or without a known screen has no top edge to hold,
    // so it just takes the full height. Otherwise the helper resizes it with its top edge in
    // place.
    if (!sheetParent() || !isVisible() || !WindowYUpFrame::screenVisibleFrame(this)) {
        // The box's layouts have to be redone from its content up.
        setSheetSize(width(), height);
        return;
    }
    EditorSheetViews::setSheetHeightKeepingTopEdge(this, height);
}

void TVKTypesSheetWindowController::setBoxContentView(QWidget *view)
{
    // Null is a valid argument and leaves the box empty, which the mode changes use while they
    // resize.
    if (m_boxContentView == view) {
        return;
    }
    if (m_boxContentView) {
        // The old view is taken out of the layout and hidden but not deleted, because the user may
        // switch back to it.
        m_modeViewBox->layout()->removeWidget(m_boxContentView);
        m_boxContentView->hide();
    }
    m_boxContentView = view;
    if (view) {
        // Changing a widget's parent hides it, so show() has to follow.
        view->setParent(m_modeViewBox);
        m_modeViewBox->layout()->addWidget(view);
        view->show();
        // The layouts are redone from the outside in: the sheet gives the box its size, and the
        // box gives the view its size.
        layOutNow(this);
        layOutNow(m_modeViewBox);
        layOutNow(view);
    }
}

void TVKTypesSheetWindowController::setSheetSize(int width, double height)
{
    // A control just hidden or shown in the box changes the box's minimum only once the layouts
    // from the box's content up have been redone, which the event loop would do too late for the
    // new size.
    for (QWidget *widget : {m_boxContentView, static_cast<QWidget *>(m_modeViewBox)}) {
        if (widget && widget->layout()) {
            widget->layout()->invalidate();
            widget->layout()->activate();
            widget->updateGeometry();
        }
    }
    layout()->invalidate();
    // Rounding up keeps a fraction of a point from being cut off the content: 412.3 becomes 413.
    resize(width, int(std::ceil(height)));
    layOutNow(this);
    layOutNow(m_modeViewBox);
    if (m_boxContentView) {
        layOutNow(m_boxContentView);
    }
    if (isVisible()) {
        update();
    }
}

// MARK: Rows

TVKTypesSheetRowViewController *TVKTypesSheetWindowController::newRowViewController() const
{
    // The row has a fresh UUID and no QObject parent. Whoever calls this must put it into
    // m_typeGroupsModeRowViewControllers, from which the sheet later deletes it.
    return new TVKTypesSheetRowViewController;
}

void TVKTypesSheetWindowController::resetRows(const QList<TVKTypesSheetRowViewController *> &rows)
{
    // The former rows are remembered before the member is replaced, since the loop at the end
    // compares both lists to find the rows to drop.
    const QList<TVKTypesSheetRowViewController *> old = m_typeGroupsModeRowViewControllers;
    m_typeGroupsModeRowViewControllers = rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Just the last row shows its plus button, so a new group is always appended at the end.
        rows.at(i)->plusButton()->setHidden(i != rows.size() - 1);
    }
    updateColorsOfRowViewControllers();
    QList<TVKFullAndIntrinsicHeightView *> views;
    for (TVKTypesSheetRowViewController *row : rows) {
        views.append(row->view());
    }
    m_typeGroupsModeRowsContainer->resetWithRows(views);
    // Qt links the tab order of widgets in one window, so this comes after the new views have been
    // put into the container.
    updateKeyViewLoop();
    // The old rows' views have left the container, which deletes them later; the old rows may be
    // in the middle of a click on one of their buttons.
    for (TVKTypesSheetRowViewController *row : old) {
        if (!rows.contains(row)) {
            row->deleteLater();
        }
    }
}

void TVKTypesSheetWindowController::refreshRowsContainerWithGroupUuids(
    const QList<QUuid> &groupUuids, const QStringList &groupNames,
    const QList<QStringList> &extensionsArrays)
{
    QLM_ASSERT(groupUuids.size() == groupNames.size()
                   && groupNames.size() == extensionsArrays.size(),
               u"count mismatch"_s);
    // Positions are sorted instead of the names, so that the three parallel lists stay matched. If
    // Video, Audio, Images sort alphabetically, the order is 1, 2, 0, and each row takes its name,
    // extensions and UUID from the same position. Names that compare equal keep their stored
    // order.
    QList<qsizetype> order(groupNames.size());
    std::iota(order.begin(), order.end(), 0);
    const platform::Collation collation;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collation(groupNames.at(a), groupNames.at(b));
    });
    QList<TVKTypesSheetRowViewController *> rows;
    for (const qsizetype i : std::as_const(order)) {
        auto *row = new TVKTypesSheetRowViewController;
        row->groupNameTextField()->setText(groupNames.at(i));
        row->tokenTextField()->setObjectValue(extensionsArrays.at(i));
        // The stored UUID replaces the fresh one. Without this, confirmOrEnd() would take a group
        // used in smart lists for a deleted one.
        row->setUuid(groupUuids.at(i));
        rows.append(row);
    }
    resetRows(rows);
}

void TVKTypesSheetWindowController::refreshRowsContainerWithOneBrandNewRow()
{
    TVKTypesSheetRowViewController *row = newRowViewController();
    row->groupNameTextField()->setText(kNewTypeGroupName);
    resetRows({row});
}

void TVKTypesSheetWindowController::updateColorsOfRowViewControllers()
{
    // 0 and 1 are the values a row's setBackground() accepts, white and pale blue. This has to run
    // after every insertion or removal, because a row's colour depends on its position.
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(
        m_typeGroupsModeRowViewControllers, 0, 1);
}

void TVKTypesSheetWindowController::updateKeyViewLoop()
{
    // Tab goes from a row's name to its extensions and on to the next row's name; after the last
    // row it continues with the sheet's other controls, as Tab does in every window here.
    const QList<TVKTypesSheetRowViewController *> &rows = m_typeGroupsModeRowViewControllers;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Two rows A and B are linked as A's name, A's extensions, B's name, B's extensions.
        QWidget::setTabOrder(rows.at(i)->groupNameTextField(), rows.at(i)->tokenTextField());
        if (i + 1 < rows.size()) {
            QWidget::setTabOrder(rows.at(i)->tokenTextField(),
                                 rows.at(i + 1)->groupNameTextField());
        }
    }
}

void TVKTypesSheetWindowController::scrollRowsToBottom()
{
    RowsScrollView::scrollToBottom(m_typeGroupsModeScrollView, m_typeGroupsModeRowsContainer);
}

void TVKTypesSheetWindowController::plusButtonClickedInRow(TVKTypesSheetRowViewController *row)
{
    QLM_ASSERT(!m_typeGroupsModeRowViewControllers.isEmpty(), u"invalid count or class"_s);
    // The plus button is shown on the last row alone, so a click from another row means that the
    // buttons and the list no longer agree.
    QLM_ASSERT(row == m_typeGroupsModeRowViewControllers.last(), u"invalid row"_s);
    QStringList names;
    for (const TVKTypesSheetRowViewController *each :
         std::as_const(m_typeGroupsModeRowViewControllers)) {
        names.append(each->groupName());
    }
    TVKTypesSheetRowViewController *newRow = newRowViewController();
    newRow->groupNameTextField()->setText(
        TVKTypesSheetNotificationObserver::newTypeGroupNameBasedOnCurrentTypeGroupNames(names));
    // This is the position of the clicked row, taken before the append: with three rows it is 2,
    // and the new row gets position 3.
    const qsizetype formerLast = m_typeGroupsModeRowViewControllers.size() - 1;
    m_typeGroupsModeRowViewControllers.append(newRow);
    updateColorsOfRowViewControllers();
    // The container receives the old plus button along with the new view. Afterwards the button is
    // hidden and its alpha put back to 1, so that it is opaque when a later removal shows it
    // again. The generated name is not blank, so the state of OK needs no update.
    m_typeGroupsModeRowsContainer->addNewRow(newRow->view(), formerLast, row->plusButton());
    row->plusButton()->hide();
    WidgetAlpha::setAlphaValue(row->plusButton(), 1);
    updateKeyViewLoop();
    scrollRowsToBottom();
}

void TVKTypesSheetWindowController::minusButtonClickedInRow(TVKTypesSheetRowViewController *row)
{
    const qsizetype index = m_typeGroupsModeRowViewControllers.indexOf(row);
    QLM_ASSERT(index >= 0, u"index expected"_s);
    QLM_ASSERT(!m_typeGroupsModeRowViewControllers.isEmpty(), u"positive row count expected"_s);
    if (m_typeGroupsModeRowViewControllers.size() == 1) {
        // Removing the only group means giving up groups. The click runs
        // fileExtensionsRadioButton(), which switches the box to the other mode, and the rows are
        // cleared once they are out of view. A later return to groups starts with one new row.
        m_fileExtensionsRadioButton->click();
        m_typeGroupsModeRowsContainer->resetWithRows({});
        for (TVKTypesSheetRowViewController *each :
             std::as_const(m_typeGroupsModeRowViewControllers)) {
            // The click being handled comes from this row's own button, so the row must outlive
            // the handler. The removal further down defers the deletion for the same reason.
            each->deleteLater();
        }
        m_typeGroupsModeRowViewControllers.clear();
        return;
    }
    QWidget *fadeIn = nullptr;
    // When the last row goes, the one before it becomes last and needs the plus button: with rows
    // 0, 1 and 2, removing 2 brings it up on row 1. At least two rows exist here, so index - 1 is
    // valid. Alpha 0 is set before show() so that the button does not flash up at full strength.
    if (index == m_typeGroupsModeRowViewControllers.size() - 1) {
        fadeIn = m_typeGroupsModeRowViewControllers.at(index - 1)->plusButton();
        WidgetAlpha::setAlphaValue(fadeIn, 0);
        fadeIn->show();
    }
    QWidget *focus = QApplication::focusWidget();
    // This has to be found out before the removal, because a widget taken out of the window loses
    // the focus.
    const bool focusWasInRow = focus && row->view() && row->view()->isAncestorOf(focus);
    m_typeGroupsModeRowsContainer->removeRowAtIndex(index, fadeIn);
    if (fadeIn) {
        WidgetAlpha::setAlphaValue(fadeIn, 1);
    }
    // The container and this list use the same positions, so the row leaves both at the same
    // index.
    m_typeGroupsModeRowViewControllers.removeAt(index);
    row->deleteLater();
    updateColorsOfRowViewControllers();
    updateKeyViewLoop();
    // The row removed may have been the one without a name, which kept OK disabled.
    updateEnabledStateOfOkButton();
    if (focusWasInRow) {
        // The list held at least two rows before the removal, so a first row is left to take the
        // focus.
        m_typeGroupsModeRowViewControllers.first()->groupNameTextField()->setFocus();
    }
}

void TVKTypesSheetWindowController::rowAnimationFrame(const platform::Notification &notification)
{
    // Frames can still arrive after a switch to extensions. Acting on them would size the sheet
    // for rows it does not show.
    if (m_boxContentView != m_typeGroupsModeView) {
        return;
    }
    // The sheet is resized before scrolling, because the visible part of the rows depends on the
    // sheet's height.
    setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(
        m_typeGroupsModeRowsContainer->intrinsicHeight());
    RowsScrollView::followAnimationFrame(notification, m_typeGroupsModeScrollView,
                                         m_typeGroupsModeRowsContainer);
}

// MARK: OK

void TVKTypesSheetWindowController::updateEnabledStateOfOkButton()
{
    // In extensions mode OK stays enabled. In groups mode one blank name, spaces included,
    // disables it; missing extensions and duplicates are not looked at until OK is pressed.
    bool enabled = true;
    if (m_boxContentView == m_typeGroupsModeView) {
        for (const TVKTypesSheetRowViewController *row :
             std::as_const(m_typeGroupsModeRowViewControllers)) {
            if (trimmed(row->groupName()).isEmpty()) {
                enabled = false;
                break;
            }
        }
    }
    m_okButton->setEnabled(enabled);
}

QString TVKTypesSheetWindowController::comparableExtension(const QString &extension)
{
    return FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(extension);
}

QStringList
TVKTypesSheetWindowController::lowercaseExtensionsWithoutDuplicates(const QStringList &tokens)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &token : tokens) {
        const QString extension = token.trimmed().toLower();
        if (extension.isEmpty()) {
            continue;
        }
        // The key decides whether two extensions are the same, but the trimmed lowercase text is
        // what is kept. The first of several equal ones wins: " PDF", "pdf", "" and "Jpg" give
        // pdf, jpg.
        const QString key = comparableExtension(extension);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        result.append(extension);
    }
    return result;
}

void TVKTypesSheetWindowController::
    removeDuplicatesFromAndMakeAllTokensLowercaseInTheTokenTextViewAndAllTheTokenTextFields()
{
    const QStringList allowed
        = lowercaseExtensionsWithoutDuplicates(m_fileExtensionsModeTokenTextView->tokens());
    // The old text is cleared before the cleaned list goes in, so that the two do not stand side
    // by side. An empty list leaves the view empty and its placeholder showing.
    m_fileExtensionsModeTokenTextView->setString(QString());
    if (!allowed.isEmpty()) {
        m_fileExtensionsModeTokenTextView->insertTokens(allowed);
    }
    for (TVKTypesSheetRowViewController *row : std::as_const(m_typeGroupsModeRowViewControllers)) {
        const QStringList extensions
            = lowercaseExtensionsWithoutDuplicates(row->tokenTextField()->objectValue());
        // A field of blanks and commas only is cleared too, so that the check below names it.
        row->tokenTextField()->setObjectValue(extensions);
    }
}

void TVKTypesSheetWindowController::ok(QObject *sender)
{
    Q_UNUSED(sender);
    // Cleaning comes before checking, so that the checks, the messages and the saved result all
    // see the same text. The hidden mode's fields are cleaned too.
    removeDuplicatesFromAndMakeAllTokensLowercaseInTheTokenTextViewAndAllTheTokenTextFields();
    for (TVKTypesSheetRowViewController *row : std::as_const(m_typeGroupsModeRowViewControllers)) {
        row->groupNameTextField()->setText(trimmed(row->groupName()));
    }
    // Group rows are checked only while they are shown. Unfinished groups left behind in the other
    // mode do not keep the user from saving extensions.
    if (m_boxContentView == m_typeGroupsModeView && showProblemWithTypeGroupsIfAny()) {
        return;
    }
    confirmOrEnd();
}

// Looks for the first problem in a fixed order: repeated names, reserved names, a group without
// extensions, an extension in two groups. It shows that one in an alert and returns true; false
// means that the groups can be saved. Both lists built here follow the order of the rows, so a
// position in them is also the row to put the focus in.
bool TVKTypesSheetWindowController::showProblemWithTypeGroupsIfAny()
{
    const QList<TVKTypesSheetRowViewController *> &rows = m_typeGroupsModeRowViewControllers;
    QStringList names;
    QVariantList comparableExtensionsArrays;
    for (const TVKTypesSheetRowViewController *row : rows) {
        names.append(comparableName(row->groupName()));
        QStringList extensions;
        for (const QString &extension : row->tokenTextField()->objectValue()) {
            extensions.append(comparableExtension(extension));
        }
        comparableExtensionsArrays.append(QVariant(extensions));
    }

    QString message;
    qsizetype problemRow = -1;
    bool nameField = true;
    for (qsizetype i = 0; i < names.size() && problemRow < 0; ++i) {
        // The search starts after position i, so a name does not match itself, and no match gives
        // -1. For Photos, Music, PHOTOS the folded name at 0 is found again at 2, and row 0 is
        // reported.
        if (names.indexOf(names.at(i), i + 1) > i) {
            message = u"Group names should be unique."_s;
            problemRow = i;
        }
    }
    for (const QString &reserved : {kOtherGroupName, kNoneGroupName}) {
        if (problemRow >= 0) {
            break;
        }
        // The reserved name is folded like the rows' names, so "none" and "NONE" are refused as
        // well.
        const qsizetype i = names.indexOf(comparableName(reserved));
        if (i >= 0) {
            message = u"Group names cannot be %1."_s.arg(AlertCustom::quoted(reserved));
            problemRow = i;
        }
    }
    qsizetype index = -1;
    if (problemRow < 0 && ArrayArray::containsEmptyArray(comparableExtensionsArrays, &index)) {
        message = u"Groups must contain at least one extension."_s;
        problemRow = index;
        nameField = false;
    }
    if (problemRow < 0 && ArrayArray::arraysOverlap(comparableExtensionsArrays, &index)) {
        message = u"You cannot use the same extension in more than one group."_s;
        // The entries of `typed` and `first` match by position, one as the field shows it and one
        // in its comparable form. The position found in `first` therefore picks the text for the
        // message.
        const QStringList typed = rows.at(index)->tokenTextField()->objectValue();
        const QStringList first = comparableExtensionsArrays.at(index).toStringList();
        for (qsizetype j = index + 1; j < rows.size(); ++j) {
            const QStringList other = comparableExtensionsArrays.at(j).toStringList();
            const qsizetype shared = std::distance(
                first.begin(), std::ranges::find_if(first, [&other](const QString &extension) {
                    return other.contains(extension);
                }));
            // A position equal to the size means that nothing is shared with row j. With jpg, pdf
            // in row 0 and pdf in row 2, row 1 gives 2 and is passed over, and row 2 gives 1,
            // which names pdf.
            if (shared < first.size()) {
                message += u" %1 is in both %2."_s.arg(
                    AlertCustom::quoted(typed.at(shared)),
                    AlertCustom::quotedNames(
                        {rows.at(index)->groupName(), rows.at(j)->groupName()}));
                break;
            }
        }
        problemRow = index;
        nameField = false;
    }
    if (problemRow < 0) {
        return false;
    }

    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = kPleaseFixText;
    alert.buttonTitles = {u"OK"_s};
    // The alert is answered later, when the row may be gone, so the field is held by a guarded
    // pointer.
    QPointer<QWidget> field = nameField
        ? static_cast<QWidget *>(rows.at(problemRow)->groupNameTextField())
        : static_cast<QWidget *>(rows.at(problemRow)->tokenTextField());
    platform::Alerts::beginSheet(alert, this, [field](int) {
        if (field) {
            field->setFocus();
        }
    });
    return true;
}

void TVKTypesSheetWindowController::confirmOrEnd()
{
    const bool groupsInUse
        = m_typeGroupUuidsInUseInSmartLists && !m_typeGroupUuidsInUseInSmartLists->isEmpty();
    if (m_boxContentView == m_fileExtensionsModeView) {
        // Extensions mode has no groups, so any smart list entry that refers to one would be lost.
        // The "Other" group has no row and cannot be deleted in groups mode, so its flag matters
        // here alone.
        if (groupsInUse || m_otherTypeGroupIsReferredToInAtLeastOneSmartList) {
            askThenEnd(u"Go back to managing types using file extensions?"_s,
                       u"Existing smart list entries that refer to type groups will be removed. "
                       u"This action cannot be undone."_s);
            return;
        }
        endSheetWithReturnCode(0);
        return;
    }
    QLM_ASSERT(!m_typeGroupsModeRowViewControllers.isEmpty(), u"at least one row expected"_s);
    // Groups are compared by UUID and not by name. A renamed group still counts as present, while
    // one that was removed and typed in again has a new UUID and counts as deleted.
    QSet<QUuid> rowUuids;
    for (const TVKTypesSheetRowViewController *row :
         std::as_const(m_typeGroupsModeRowViewControllers)) {
        QLM_ASSERT(!row->uuid().isNull(), u"uuid expected"_s);
        rowUuids.insert(row->uuid());
    }
    bool deletesGroupInUse = false;
    if (groupsInUse) {
        // One missing group is enough to ask: with A and B in use and rows A and C, B is missing.
        for (const QUuid &uuid : std::as_const(*m_typeGroupUuidsInUseInSmartLists)) {
            if (!rowUuids.contains(uuid)) {
                deletesGroupInUse = true;
                break;
            }
        }
    }
    if (deletesGroupInUse) {
        askThenEnd(u"Delete type groups?"_s,
                   u"You are about to delete type groups that are currently being used in your "
                   u"smart lists. The corresponding smart list entries will be removed. This "
                   u"action cannot be undone."_s);
        return;
    }
    endSheetWithReturnCode(0);
}

void TVKTypesSheetWindowController::askThenEnd(const QString &messageText,
                                               const QString &informativeText)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = messageText;
    alert.informativeText = informativeText;
    // The order of the titles decides the return codes below: Cancel is the first button and Yes
    // the second.
    alert.buttonTitles = {u"Cancel"_s, u"Yes"_s};
    QPointer<TVKTypesSheetWindowController> guard(this);
    platform::Alerts::beginSheet(alert, this, [guard](int returnCode) {
        if (!guard) {
            return;
        }
        switch (returnCode) {
        case platform::AlertFirstButtonReturn:
            // Cancel closes just the question; the types sheet stays open with everything as it
            // was.
            break;
        case platform::AlertSecondButtonReturn:
            // Yes goes through the same ending as a plain OK, so the saver is asked here too and
            // can still keep the sheet open.
            guard->endSheetWithReturnCode(0);
            break;
        default:
            QLM_ASSERT(false, u"invalid return code"_s);
        }
    });
}

// MARK: Result

TVKTypesSheetInfo TVKTypesSheetWindowController::typesSheetInfo() const
{
    TVKTypesSheetInfo info;
    if (m_boxContentView == m_fileExtensionsModeView) {
        info.extensionsMode = true;
        const QStringList tokens = m_fileExtensionsModeTokenTextView->tokens();
        // A hidden list counts as no restriction, even though the extensions typed earlier are
        // still in it. The result then carries no extensions, which the constructor shows as a
        // collapsed list.
        if (!m_fileExtensionsModeTokenTextViewScrollView->isHidden() && !tokens.isEmpty()) {
            info.allowedImportExtensions = tokens;
        }
        return info;
    }
    QLM_ASSERT(m_boxContentView == m_typeGroupsModeView, u"invalid mode"_s);
    info.extensionsMode = false;
    info.allowTheImportingOfFilesInSpecifiedGroupsOnly = m_typeGroupsModeCheckbox->isChecked();
    // The assertions from here on expect what ok() has established: at least one row, with names
    // and extensions filled in. Calling this in groups mode before those checks can break them.
    QLM_ASSERT(!m_typeGroupsModeRowViewControllers.isEmpty(), u"invalid group names array"_s);
    for (const TVKTypesSheetRowViewController *row :
         std::as_const(m_typeGroupsModeRowViewControllers)) {
        QLM_ASSERT(!row->groupName().isEmpty(), u"invalid group name"_s);
        const QStringList extensions = row->tokenTextField()->objectValue();
        QLM_ASSERT(!extensions.isEmpty(), u"array of positive length expected"_s);
        QLM_ASSERT(!row->uuid().isNull(), u"uuid expected"_s);
        // The three lists grow together, so one position describes one group in all of them, as
        // refreshRowsContainerWithGroupUuids() expects when the settings are loaded again.
        info.groupNames.append(row->groupName());
        info.groupExtensionsArrays.append(extensions);
        info.groupUuids.append(row->uuid());
    }
    return info;
}
