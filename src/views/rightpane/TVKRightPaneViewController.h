#pragma once

#include "views/rightpane/TVKRightPaneViewControllerInterface.h"

#include <QPointer>

#include <memory>

class QFrame;
class TVKAttributesPaneViewController;
class TVKFileSystemPaneViewController;
class TVKInnerLibraryViewControllerInterface;
class TVKRightPaneBottomBarArrowButtonNotificationObserver;
class TVKRightPanePreferencesHelper;
class TVKRightPaneSplitView;
class TVKRightPaneSplitViewNotificationObserver;

// A library window's right pane: its view is a TVKRightPaneSplitView with the attributes
// inspector in the top box and the file-system inspector in the bottom box, which the bottom
// bar's arrow button collapses and expands. Whether the bottom view is collapsed is stored per
// library and installation ("rightPaneBottomViewIsCollapsed"), read once when the pane is made,
// written when an arrow toggle has ended and after a mouse-down that resized the views.
//
// The requests of the library controller and the list actions are passed on to the inspectors.
// Main thread only.
class TVKRightPaneViewController final : public TVKRightPaneViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKRightPaneViewController)

public:
    // initWithInnerLibraryViewController: — holds the controller weakly; builds both inspectors,
    // which fill themselves from the current selection.
    explicit TVKRightPaneViewController(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController);
    ~TVKRightPaneViewController() override;

    QWidget *view() const override;
    TVKRightPaneSplitView *splitView() const;
    QFrame *topBox() const { return m_topBox; }
    QFrame *bottomBox() const { return m_bottomBox; }

    void refreshEntireAttributesPane() override;
    void refreshValuesOfExistingTextFields() override;
    void updateFileSystemPaneBasedOnCurrentlySelectedItems() override;
    void commitEditing() override;
    void updateBottomRightArrowAccordingToCurrentRightPaneBottomViewCollapsedStatus();
    void saveCurrentRightPaneBottomViewCollapsedStatusToPreferences();

    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const;
    TVKRightPanePreferencesHelper *rightPanePreferencesHelper() const;
    TVKAttributesPaneViewController *attributesPaneViewController() const;
    TVKFileSystemPaneViewController *fileSystemPaneViewController() const;
    TVKRightPaneBottomBarArrowButtonNotificationObserver *
    rightPaneBottomBarArrowButtonNotificationObserver() const;

    // How often the file-system and attributes panes were asked to update, for the library's
    // tests of who asks.
    int updateCount() const { return m_updateCount; }
    int refreshCount() const { return m_refreshCount; }

private:
    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    QPointer<TVKRightPaneSplitView> m_view;
    QFrame *m_topBox = nullptr;
    QFrame *m_bottomBox = nullptr;
    std::unique_ptr<TVKRightPaneSplitViewNotificationObserver>
        m_rightPaneSplitViewNotificationObserver;
    std::unique_ptr<TVKRightPaneBottomBarArrowButtonNotificationObserver>
        m_rightPaneBottomBarArrowButtonNotificationObserver;
    std::unique_ptr<TVKRightPanePreferencesHelper> m_rightPanePreferencesHelper;
    std::unique_ptr<TVKAttributesPaneViewController> m_attributesPaneViewController;
    std::unique_ptr<TVKFileSystemPaneViewController> m_fileSystemPaneViewController;
    int m_updateCount = 0;
    int m_refreshCount = 0;
};
