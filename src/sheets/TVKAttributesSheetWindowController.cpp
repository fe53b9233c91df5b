#include "sheets/TVKAttributesSheetWindowController.h"

#include "library/inner/TVKInnerLibraryViewController.h"

// Placeholder: an empty window until the sheet's rows are built.

TVKAttributesSheetWindowController::TVKAttributesSheetWindowController(
    TVKInnerLibraryViewController *innerLibraryViewController, QWidget *parent)
    : QDialog(parent)
    , m_innerLibraryViewController(innerLibraryViewController)
{
    setObjectName(QStringLiteral("AttributesSheetWindow"));
}

TVKAttributesSheetWindowController::~TVKAttributesSheetWindowController() = default;
