#include "sheets/TVKTypesSheetWindowController.h"

// Placeholder: an empty window that hands back the settings it was given.

TVKTypesSheetWindowController::TVKTypesSheetWindowController(
    const TVKTypesSheetInfo &typesSheetInfo, const std::optional<QList<QUuid>> &, bool,
    QWidget *parent)
    : QDialog(parent)
    , m_typesSheetInfo(typesSheetInfo)
{
    setObjectName(QStringLiteral("TypesSheetWindow"));
}

TVKTypesSheetWindowController::~TVKTypesSheetWindowController() = default;

TVKTypesSheetInfo TVKTypesSheetWindowController::typesSheetInfo() const
{
    return m_typesSheetInfo;
}
