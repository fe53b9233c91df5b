/*
 * Builds the frame of one row around a compound or comparison content and reports clicks on its
 * buttons as notifications that carry the row; it never changes the list of rows itself. The
 * private constructor makes the widgets, then a public one stores the content, places its view,
 * applies the depth and starts listening for Alt. That order matters, since the row's kind is read
 * from which content is set, and the kind decides whether dots are allowed. m_showsDots is the
 * state shared by the Alt handling, the depth changes and the click on the plus button.
 */
#include "sheets/smartlist/TVKSmartListSheetRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/widgets/Modifiers.h"
#include "sheets/smartlist/TVKSmartListSheetComparisonViewController.h"
#include "sheets/smartlist/TVKSmartListSheetCompoundViewController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>

using namespace Qt::StringLiterals;

const QString kTVKSmartListSheetRowViewControllerPlusButtonClickedNotification
    = u"kTVKSmartListSheetRowViewControllerPlusButtonClickedNotification"_s;
const QString kTVKSmartListSheetRowViewControllerMinusButtonClickedNotification
    = u"kTVKSmartListSheetRowViewControllerMinusButtonClickedNotification"_s;
const QString kTVKSmartListSheetRowViewControllerDotsButtonClickedNotification
    = u"kTVKSmartListSheetRowViewControllerDotsButtonClickedNotification"_s;
const QString kTVKSmartListSheetWindowAltKeyDownNotification
    = u"kTVKSmartListSheetWindowAltKeyDownNotification"_s;
const QString kTVKSmartListSheetWindowAltKeyUpNotification
    = u"kTVKSmartListSheetWindowAltKeyUpNotification"_s;

namespace {

const QColor kWhite = Qt::white;
const QColor kBlue = QColor::fromRgbF(237 / 255.0f, 243 / 255.0f, 254 / 255.0f, 1);

} // namespace

// The background colour is set before buildView, which paints the outer box with it. The depth is
// only stored here; the public constructors apply the indent through setDepthLevel.
TVKSmartListSheetRowViewController::TVKSmartListSheetRowViewController(quint64 depthLevel)
    : m_backgroundColor(kWhite)
{
    buildView();
    m_depthLevel = depthLevel;
}

TVKSmartListSheetRowViewController::TVKSmartListSheetRowViewController(
    TVKSmartListSheetCompoundViewController *content, quint64 depthLevel)
    : TVKSmartListSheetRowViewController(depthLevel)
{
    // Must be set before the calls below: row() reports a comparison while m_compound is null, and
    // a compound row at depth 4 would then be offered dots, which only a comparison gets at that
    // depth.
    m_compound = content;
    m_compound->setParent(this);
    setContentView(m_compound->view());
    setDepthLevel(depthLevel);
    observeAltKey();
}

TVKSmartListSheetRowViewController::TVKSmartListSheetRowViewController(
    TVKSmartListSheetComparisonViewController *content, quint64 depthLevel)
    : TVKSmartListSheetRowViewController(depthLevel)
{
    m_comparison = content;
    m_comparison->setParent(this);
    setContentView(m_comparison->view());
    setDepthLevel(depthLevel);
    observeAltKey();
}

TVKSmartListSheetRowViewController::~TVKSmartListSheetRowViewController()
{
    // The content's views live in the row's view; the contents go first, then a view that no
    // rows container took.
    delete m_compound;
    // Deleting a content also takes it off this object's list of children, so QObject does not
    // delete it a second time. The content that was not set is null, which delete ignores.
    delete m_comparison;
    // The guarded pointer is null if a parent has already destroyed the view; a view that still
    // has a parent is left for that parent to delete.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKSmartListSheetRowViewController::buildView()
{
    QHBoxLayout *layout = nullptr;
    // Fills in m_outerBox and `layout` as well, and everything below is built into those two.
    m_view = FolderAccessRowViews::makeRowView(u"SmartListSheetRowView"_s, kRowHeight, &m_outerBox,
                                               &layout);
    m_outerBox->setObjectName(u"outerBox"_s);
    m_leftInset = new QWidget(m_outerBox);
    m_leftInset->setObjectName(u"leftConstraint"_s);
    // An empty widget of fixed width does the indenting; it stays at 0 until setDepthLevel runs.
    m_leftInset->setFixedWidth(0);
    m_innerBox = new QFrame(m_outerBox);
    m_innerBox->setObjectName(u"innerBox"_s);
    m_innerBox->setFrameShape(QFrame::NoFrame);
    auto *innerLayout = new QHBoxLayout(m_innerBox);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    m_viewBox = new QWidget(m_innerBox);
    m_viewBox->setObjectName(u"viewBox"_s);
    auto *viewBoxLayout = new QHBoxLayout(m_viewBox);
    viewBoxLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(m_viewBox);
    layout->addWidget(m_leftInset);
    // The stretch gives the content the width that the inset and the buttons leave over.
    layout->addWidget(m_innerBox, 1);
    FolderAccessRowViews::addMinusAndPlusButtons(
        m_outerBox, layout, u"Remove this condition"_s,
        u"Add a condition (right-click, or hold Alt, to add a group)"_s, &m_minusButton,
        &m_plusButton);
    // Window managers take Alt and a click (to move the window), so a group has a way in of its
    // own: the plus button's menu.
    m_plusButton->setContextMenuPolicy(Qt::CustomContextMenu);
    // popup() returns at once, so the menu has to live on the heap and delete itself when it
    // closes. The signal gives the position in the button's own coordinates, hence the mapping to
    // the screen.
    connect(m_plusButton, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = newPlusButtonMenu(m_plusButton);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_plusButton->mapToGlobal(at));
    });
    // The flag is read at the time of the click, so a single connection serves both states of the
    // button.
    connect(m_plusButton, &QPushButton::clicked, this, [this] {
        if (m_showsDots) {
            dotsButtonClicked();
        } else {
            plusButtonClicked();
        }
    });
    connect(m_minusButton, &QPushButton::clicked, this,
            &TVKSmartListSheetRowViewController::minusButtonClicked);
    FolderAccessRowViews::setBoxColor(m_outerBox, m_backgroundColor);
}

QMenu *TVKSmartListSheetRowViewController::newPlusButtonMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"plusButtonMenu"_s);
    // The actions are connected with the menu as context, so Qt would not drop them when the row
    // goes; the guarded pointer makes a late choice do nothing.
    const QPointer<TVKSmartListSheetRowViewController> self(this);
    menu->addAction(u"Add Condition"_s, menu, [self] {
        if (self) {
            self->plusButtonClicked();
        }
    });
    QAction *group = menu->addAction(u"Add Group of Conditions"_s, menu, [self] {
        if (self) {
            self->dotsButtonClicked();
        }
    });
    // Decided once for each menu. The plus button makes a new menu for each right-click, so the
    // entry follows the row's present depth: at depth 4 it is enabled for a comparison and
    // disabled for a group.
    group->setEnabled(TVKSmartListSheetRowModel::offersDots(row()));
    return menu;
}

void TVKSmartListSheetRowViewController::setContentView(QWidget *contentView)
{
    contentView->setParent(m_viewBox);
    m_viewBox->layout()->addWidget(contentView);
    // Changing a widget's parent hides it, so the content has to be shown again.
    contentView->show();
}

void TVKSmartListSheetRowViewController::observeAltKey()
{
    // A row created while Alt is already down missed the key-down notification, so the key's state
    // is asked for once here.
    if (platform::widgets::Modifiers::isOptionKeyHeld()) {
        turnPlusButtonIntoDotsButtonUnlessLevelIsTooDeep();
    }
    const QPointer<TVKSmartListSheetRowViewController> self(this);
    // The window is looked up when a notification arrives, because at this point the row's view
    // may not be in a sheet yet. A true result also means that `self` is not null, which the two
    // blocks below rely on when they use it without a test.
    const auto inOwnWindow = [self](const platform::Notification &notification) {
        return self && self->m_view
            && notification.object == static_cast<const void *>(self->m_view->window());
    };
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    // Registered for any object, with inOwnWindow doing the selection, since the row's window is
    // not settled yet.
    m_obs1 = center->addObserver(kTVKSmartListSheetWindowAltKeyDownNotification, nullptr,
                                 platform::NotificationQueue::Main,
                                 [self, inOwnWindow](const platform::Notification &notification) {
                                     if (inOwnWindow(notification)) {
                                         self->turnPlusButtonIntoDotsButtonUnlessLevelIsTooDeep();
                                     }
                                 });
    m_obs2 = center->addObserver(kTVKSmartListSheetWindowAltKeyUpNotification, nullptr,
                                 platform::NotificationQueue::Main,
                                 [self, inOwnWindow](const platform::Notification &notification) {
                                     // No depth test is needed on the way back: for a row that
                                     // never showed dots this just sets the plus again.
                                     if (inOwnWindow(notification)) {
                                         self->turnPlusButtonBackIntoPlusButton();
                                     }
                                 });
}

void TVKSmartListSheetRowViewController::setDepthLevel(quint64 depthLevel)
{
    m_depthLevel = depthLevel;
    // The root at depth 0 gets no inset, a row at depth 2 gets 60 points.
    m_leftInset->setFixedWidth(int(kIndentPerLevel * depthLevel));
    // A row showing dots may now be too deep for them: a comparison moved from depth 4 to 5 goes
    // back to plus even while Alt is held. The test uses row(), so the new depth must already be
    // stored.
    if (m_showsDots && !TVKSmartListSheetRowModel::offersDots(row())) {
        turnPlusButtonBackIntoPlusButton();
    }
}

int TVKSmartListSheetRowViewController::leftInset() const
{
    // setFixedWidth sets the minimum width too, so this gives the inset without waiting for a
    // layout pass.
    return m_leftInset->minimumWidth();
}

TVKSmartListSheetRowModel::Row TVKSmartListSheetRowViewController::row() const
{
    // The kind is not stored but follows from which content pointer is set.
    return {m_depthLevel,
            m_compound ? TVKSmartListSheetRowModel::Kind::Compound
                       : TVKSmartListSheetRowModel::Kind::Comparison};
}

QWidget *TVKSmartListSheetRowViewController::keyView() const
{
    // A compound row gives null, which keeps it out of the Tab loop.
    return m_comparison ? m_comparison->keyView() : nullptr;
}

void TVKSmartListSheetRowViewController::setBackground(quint64 background)
{
    // m_backgroundColor is passed by address to receive the colour chosen, so that
    // backgroundColor() matches what is painted.
    FolderAccessRowViews::setAlternatingBackground(m_outerBox, background, kWhite, kBlue,
                                                   &m_backgroundColor);
}

void TVKSmartListSheetRowViewController::turnPlusButtonIntoDotsButtonUnlessLevelIsTooDeep()
{
    if (!TVKSmartListSheetRowModel::offersDots(row())) {
        return;
    }
    // The flag and the image change together: the flag decides what a click does, the image tells
    // the user.
    m_showsDots = true;
    m_plusButton->setRoundRectButtonImageRaw(qint64(QLMRoundRectButtonImage::dots));
}

void TVKSmartListSheetRowViewController::turnPlusButtonBackIntoPlusButton()
{
    m_showsDots = false;
    m_plusButton->setRoundRectButtonImageRaw(qint64(QLMRoundRectButtonImage::plus));
}

void TVKSmartListSheetRowViewController::plusButtonClicked()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSmartListSheetRowViewControllerPlusButtonClickedNotification, this);
}

void TVKSmartListSheetRowViewController::minusButtonClicked()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSmartListSheetRowViewControllerMinusButtonClickedNotification, this);
}

void TVKSmartListSheetRowViewController::dotsButtonClicked()
{
    // Posts without testing the depth. The limits are kept by the two callers above: the click
    // handler goes by m_showsDots, and the menu disables its group entry.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSmartListSheetRowViewControllerDotsButtonClickedNotification, this);
}
