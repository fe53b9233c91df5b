#pragma once

#include <QString>

// The two notifications that the companion framework's views listen to; each name's value is the
// constant's own name.

// Posted by the program (object: the poster) after it moved views, so that date fields move the
// windows attached to them.
inline const QString kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification
    = QStringLiteral(
        "kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification");

// Posted by a comparison editor (object: the editor) whose key view changed, so that the
// smart-list sheet rebuilds its key-view loop.
inline const QString
    kTVKSharedSmartListSheetComparisonRightViewControllerRequestingKeyViewLoopRefreshNotification
    = QStringLiteral("kTVKSharedSmartListSheetComparisonRightViewControllerRequestingKeyViewLoopRef"
                     "reshNotification");
