#pragma once

#include "views/rightpane/TVKRightPaneViewControllerInterface.h"

#include <QPointer>

// A library window's right pane in its plain form: an empty view that counts the requests it
// gets and shows nothing. Main thread only.
class TVKRightPaneViewController final : public TVKRightPaneViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKRightPaneViewController)

public:
    // initWithInnerLibraryViewController: — holds the controller weakly.
    explicit TVKRightPaneViewController(QObject *innerLibraryViewController);
    ~TVKRightPaneViewController() override;

    QWidget *view() const override;
    void updateFileSystemPaneBasedOnCurrentlySelectedItems() override { ++m_updateCount; }
    void refreshValuesOfExistingTextFields() override { ++m_refreshCount; }

    int updateCount() const { return m_updateCount; }
    int refreshCount() const { return m_refreshCount; }

private:
    QPointer<QObject> m_innerLibraryViewController;
    QPointer<QWidget> m_view;
    int m_updateCount = 0;
    int m_refreshCount = 0;
};
