#pragma once

#include "platform/Error.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class TVKInnerLibraryViewController;

// The library-folders sheet ("FoldersSheetWindow"): the folders that an import may move or copy
// files into, one row each. Every add and remove writes folders.plist at once; OK only ends the
// sheet, with a code nobody reads.
class TVKFoldersSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFoldersSheetWindowController)

public:
    // initWithInnerLibraryViewController:error: — null, logged, when the rows cannot be built.
    static std::unique_ptr<TVKFoldersSheetWindowController>
    initWithInnerLibraryViewController(TVKInnerLibraryViewController *innerLibraryViewController,
                                       platform::Error *error);
    ~TVKFoldersSheetWindowController() override;

    TVKInnerLibraryViewController *innerLibraryViewController() const;

private:
    explicit TVKFoldersSheetWindowController(
        TVKInnerLibraryViewController *innerLibraryViewController);

    QPointer<TVKInnerLibraryViewController> m_innerLibraryViewController;
};
