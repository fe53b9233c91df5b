#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

// The type settings of one library, as a plain value: the types helper reads one from
// types.plist and writes one to it, the file-types sheet fills one from its controls, the
// smart-list sheet's type rows read the cached one, and the migration writes one for the library
// it creates.
//
// Two modes:
//   extensionsMode true: the type of an item is its extension; allowedImportExtensions, when not
//     empty, restricts what an import accepts (extensions as the user typed them);
//   extensionsMode false: named type groups; groupUuids, groupNames and groupExtensionsArrays are
//     parallel (position i of each describes group i, in display order), and
//     allowTheImportingOfFilesInSpecifiedGroupsOnly restricts imports to the extensions of all
//     groups.
// The fields of the other mode are not consulted.
//
// A list that the settings do not have is an empty list: no allowed extensions and an empty
// "allowedImportExtensions" array both mean no restriction, and a groups-mode record without
// groups is not valid whether its group arrays are empty or missing (the types helper never
// hands one out). The types helper writes a list key only when the list is not empty, except
// "groupUuids", which groups mode always has.
//
// A new record is groups mode without groups (every field false or empty); the types helper
// answers only one of the two valid shapes, so readers of its records never see that one.
// Group UUIDs reach files and smart-list filters in canonical text (QLMUuid::canonicalString).
struct TVKTypesSheetInfo
{
    bool extensionsMode = false;
    QStringList allowedImportExtensions;
    bool allowTheImportingOfFilesInSpecifiedGroupsOnly = false;
    QList<QUuid> groupUuids;
    QStringList groupNames;
    QList<QStringList> groupExtensionsArrays;

    friend bool operator==(const TVKTypesSheetInfo &, const TVKTypesSheetInfo &) = default;
};
