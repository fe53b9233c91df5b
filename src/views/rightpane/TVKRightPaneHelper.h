#pragma once

#include <QPointer>

class TVKRightPaneViewController;

// The base of the right pane's service objects: holds the right pane controller weakly.
class TVKRightPaneHelper
{
public:
    explicit TVKRightPaneHelper(TVKRightPaneViewController *rightPaneViewController);
    virtual ~TVKRightPaneHelper();
    TVKRightPaneHelper(const TVKRightPaneHelper &) = delete;
    TVKRightPaneHelper &operator=(const TVKRightPaneHelper &) = delete;

    TVKRightPaneViewController *rightPaneViewController() const;

private:
    QPointer<TVKRightPaneViewController> m_rightPaneViewController;
};
