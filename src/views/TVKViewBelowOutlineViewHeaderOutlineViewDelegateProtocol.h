#pragma once

#include <QRect>

class TVKViewBelowOutlineViewHeaderOutlineView;

// What a header-and-view outline view asks of its delegate for every cell frame: the frame to use
// instead of the one the tree view would give the cell at `column` and `row`.
class TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol
{
public:
    virtual ~TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol() = default;

    virtual QRect outlineView(const TVKViewBelowOutlineViewHeaderOutlineView *outlineView,
                              const QRect &frameInsteadOfDefaultFrame, int forColumn,
                              int andRow) const = 0;
};
