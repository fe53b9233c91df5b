#pragma once

#include "views/sidebar/TVKGeneralSidebarDelegate.h"

// The delegate that the sidebar's interface makes; nothing beyond the general one.
class TVKSidebarDelegate final : public TVKGeneralSidebarDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarDelegate)

public:
    using TVKGeneralSidebarDelegate::TVKGeneralSidebarDelegate;
};
