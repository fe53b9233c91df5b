#pragma once

#include "storage/types/TVKTypesSheetInfo.h"

#include <QDialog>
#include <QList>
#include <QUuid>

#include <optional>

// The file types sheet ("TypesSheetWindow"): the library's type mode, allowed extensions and type
// groups. It writes nothing: it ends through its sheet parent with 0 after OK and 1 after Cancel,
// and the caller then takes typesSheetInfo().
class TVKTypesSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKTypesSheetWindowController)

public:
    // initWithTypesSheetInfo:typeGroupUuidsInUseInSmartLists:otherTypeGroupIsReferredToInAtLeastOneSmartList:
    TVKTypesSheetWindowController(const TVKTypesSheetInfo &typesSheetInfo,
                                  const std::optional<QList<QUuid>> &typeGroupUuidsInUseInSmartLists,
                                  bool otherTypeGroupIsReferredToInAtLeastOneSmartList,
                                  QWidget *parent = nullptr);
    ~TVKTypesSheetWindowController() override;

    // The settings the sheet's controls show now, as a new record.
    TVKTypesSheetInfo typesSheetInfo() const;

private:
    TVKTypesSheetInfo m_typesSheetInfo;
};
