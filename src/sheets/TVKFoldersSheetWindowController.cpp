#include "sheets/TVKFoldersSheetWindowController.h"

#include "library/inner/TVKInnerLibraryViewController.h"

// Placeholder: an empty window until the sheet's rows are built.

std::unique_ptr<TVKFoldersSheetWindowController>
TVKFoldersSheetWindowController::initWithInnerLibraryViewController(
    TVKInnerLibraryViewController *innerLibraryViewController, platform::Error *)
{
    return std::unique_ptr<TVKFoldersSheetWindowController>(
        new TVKFoldersSheetWindowController(innerLibraryViewController));
}

TVKFoldersSheetWindowController::TVKFoldersSheetWindowController(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    setObjectName(QStringLiteral("FoldersSheetWindow"));
}

TVKFoldersSheetWindowController::~TVKFoldersSheetWindowController() = default;

TVKInnerLibraryViewController *TVKFoldersSheetWindowController::innerLibraryViewController() const
{
    return m_innerLibraryViewController.data();
}
