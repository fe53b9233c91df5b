/*
 * Builds the right pane: a split view with two boxes, each filled by a pane controller's view, and
 * the observers and preferences helper that serve it. The stored collapsed flag is applied once,
 * in the constructor. From then on the split view holds the state, and the observers call the
 * update and save methods here, which read it from there. Refresh and commit calls are handed to
 * the pane concerned.
 */
#include "views/rightpane/TVKRightPaneViewController.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"
#include "views/rightpane/TVKAttributesPaneViewController.h"
#include "views/rightpane/TVKFileSystemPaneViewController.h"
#include "views/rightpane/TVKRightPaneBottomBarArrowButtonNotificationObserver.h"
#include "views/rightpane/TVKRightPanePreferencesHelper.h"
#include "views/rightpane/TVKRightPaneSplitView.h"
#include "views/rightpane/TVKRightPaneSplitViewNotificationObserver.h"

#include <QFrame>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFrame *newBox(const QString &name)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

void setContentView(QFrame *box, QWidget *view)
{
    if (box && view) {
        // Adding the view to the layout also makes the box its parent widget.
        box->layout()->addWidget(view);
    }
}

} // namespace

TVKRightPaneViewController::TVKRightPaneViewController(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    // Created without a parent, so the destructor deletes it.
    auto *split = new TVKRightPaneSplitView;
    m_view = split;
    m_topBox = newBox(u"topBox"_s);
    m_bottomBox = newBox(u"bottomBox"_s);
    split->addWidget(m_topBox);
    split->addWidget(m_bottomBox);
    // Stretch factors 1 and 0 direct extra height to the top box.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setCollapsible(0, false);
    split->setCollapsible(1, TVKRightPaneSplitView::canCollapseSubview(1));

    // Both observers come after m_view is set, because their callbacks work on view().
    m_rightPaneSplitViewNotificationObserver
        = std::make_unique<TVKRightPaneSplitViewNotificationObserver>(this);
    m_rightPaneBottomBarArrowButtonNotificationObserver
        = std::make_unique<TVKRightPaneBottomBarArrowButtonNotificationObserver>(this);
    // Finds the preferences through this controller's inner library controller, which the
    // initializer list has already set.
    m_rightPanePreferencesHelper = std::make_unique<TVKRightPanePreferencesHelper>(this);

    bool collapsed = false;
    platform::Error error;
    // When the read fails, the pane stays expanded, the arrow is left alone and construction goes
    // on after the alert.
    if (m_rightPanePreferencesHelper->rightPaneBottomViewIsCollapsed(&collapsed, &error)) {
        if (collapsed) {
            // Posts a resize but no divider notification, as no mouse is down, so the flag just
            // read is not written back.
            split->setBottomViewCollapsedWithoutAnimation();
        }
        updateBottomRightArrowAccordingToCurrentRightPaneBottomViewCollapsedStatus();
    } else {
        QLM_ERROR(u"Unable to obtain right pane bottom view collapsed status from preferences. "
                  u"Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            m_innerLibraryViewController ? m_innerLibraryViewController->libraryName() : QString(),
            error, ErrorCustom::Access::Read));
    }

    // The panes receive this controller while it is still being built; the split view, the
    // observers and the helper exist by now.
    m_attributesPaneViewController = std::make_unique<TVKAttributesPaneViewController>(this);
    setContentView(m_topBox, m_attributesPaneViewController->view());
    m_fileSystemPaneViewController = std::make_unique<TVKFileSystemPaneViewController>(this);
    setContentView(m_bottomBox, m_fileSystemPaneViewController->view());
}

TVKRightPaneViewController::~TVKRightPaneViewController()
{
    // The panes' views live in the split view; the panes go first, then the split view.
    m_attributesPaneViewController.reset();
    m_fileSystemPaneViewController.reset();
    // Deleting null does nothing, so an m_view that already reads null needs no test.
    delete m_view.data();
}

QWidget *TVKRightPaneViewController::view() const
{
    return m_view.data();
}

TVKRightPaneSplitView *TVKRightPaneViewController::splitView() const
{
    return m_view.data();
}

void TVKRightPaneViewController::refreshEntireAttributesPane()
{
    // The pane is null until late in the constructor and again once the destructor has reset it;
    // calls at those times do nothing.
    if (m_attributesPaneViewController) {
        m_attributesPaneViewController->refreshEntireAttributesPane();
    }
}

void TVKRightPaneViewController::refreshValuesOfExistingTextFields()
{
    // Counts the calls, including those that find no pane.
    ++m_refreshCount;
    if (m_attributesPaneViewController) {
        m_attributesPaneViewController->refreshValuesOfExistingTextFields();
    }
}

void TVKRightPaneViewController::commitEditing()
{
    if (m_attributesPaneViewController) {
        m_attributesPaneViewController->commitEditing();
    }
}

void TVKRightPaneViewController::updateFileSystemPaneBasedOnCurrentlySelectedItems()
{
    ++m_updateCount;
    if (m_fileSystemPaneViewController) {
        m_fileSystemPaneViewController->updateBasedOnCurrentlySelectedItems();
    }
}

void TVKRightPaneViewController::
    updateBottomRightArrowAccordingToCurrentRightPaneBottomViewCollapsedStatus()
{
    TVKInnerLibraryViewControllerInterface *inner = m_innerLibraryViewController.data();
    TVKLibraryWindowControllerWidgetInterface *window
        = inner ? inner->libraryWindowControllerInterface() : nullptr;
    LibraryBottomBarArrowButton *arrow = window ? window->bottomRightArrowButton() : nullptr;
    // Without a window controller or an arrow button the call has no effect.
    if (arrow && m_view) {
        // Up while the bottom view is collapsed, not up while it is shown.
        arrow->setArrowPointsUp(m_view->bottomViewIsCollapsed());
    }
}

void TVKRightPaneViewController::saveCurrentRightPaneBottomViewCollapsedStatusToPreferences()
{
    // The helper is created after the observers, so a call from one of them before that point
    // returns here.
    if (!m_view || !m_rightPanePreferencesHelper) {
        return;
    }
    platform::Error error;
    // Stores what the split view shows at this moment. A collapsing bottom view is hidden only
    // when its animation ends, so a save during the animation would store it as expanded; the
    // arrow button's observer therefore saves from the end block.
    if (!m_rightPanePreferencesHelper->setRightPaneBottomViewIsCollapsed(
            m_view->bottomViewIsCollapsed(), &error)) {
        // A failed write is logged and shown to the user, but the view keeps its new state.
        QLM_ERROR(u"Unable to save right pane bottom view collapsed status to preferences. "
                  u"Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            m_innerLibraryViewController ? m_innerLibraryViewController->libraryName() : QString(),
            error, ErrorCustom::Access::Write));
    }
}

TVKInnerLibraryViewControllerInterface *
TVKRightPaneViewController::innerLibraryViewController() const
{
    return m_innerLibraryViewController.data();
}

// Ownership stays with this controller, here and in the accessors below; callers must not delete
// the result or use it after the controller is gone.
TVKRightPanePreferencesHelper *TVKRightPaneViewController::rightPanePreferencesHelper() const
{
    return m_rightPanePreferencesHelper.get();
}

TVKAttributesPaneViewController *TVKRightPaneViewController::attributesPaneViewController() const
{
    return m_attributesPaneViewController.get();
}

TVKFileSystemPaneViewController *TVKRightPaneViewController::fileSystemPaneViewController() const
{
    return m_fileSystemPaneViewController.get();
}

TVKRightPaneBottomBarArrowButtonNotificationObserver *
TVKRightPaneViewController::rightPaneBottomBarArrowButtonNotificationObserver() const
{
    return m_rightPaneBottomBarArrowButtonNotificationObserver.get();
}
