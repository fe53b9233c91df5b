#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/types/TVKTypesSheetInfo.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The type settings of one open library: it writes and reads "types.plist" and keeps the lookup
// tables derived from the settings last loaded, which the import (allowed extensions), the smart
// lists (group tables handed to their type filters), the item list's type column and the
// smart-list sheet read. The inner library controller makes one per open library and keeps it
// until the library closes.
//
// Extensions in the tables are normalised: lower case, then canonically decomposed
// (FileManagerTVKEnumerate::lowercaseAndDecomposedExtension), the one form in which the program
// compares extensions, so that "JPG", "jpg" and an accented letter typed precomposed or
// decomposed all compare equal. The settings themselves keep the extensions as the user typed
// them.
//
// types.plist is a dictionary whose keys are the fields of TVKTypesSheetInfo; a save replaces the
// whole file, atomically, with the keys of the current mode only. Reading validates it: a file
// that does not hold one of the two valid shapes (wrong root, a value of the wrong kind, a
// non-string name or extension, unequal group arrays, no group at all, a UUID string that is not
// one, two groups with one UUID) is read as the default settings (extensions mode, no
// restriction) with the warning "Badly formed information in types file. Using sensible
// defaults.", at every load, and left on disk as it is until the user saves the types sheet. A
// group with an empty name or without extensions, and a blank extension, is only left out, with
// a warning of its own; a file without any group left reads as the default. Only a library folder
// that cannot be located makes loading fail.
//
// One extension in several groups is valid: the type column names the last of them, every
// group's table lists it, and the import restriction holds it once.
//
// Saving does not touch the tables; every caller loads again right after saving. Main thread
// only.
class TVKInnerLibraryTypesHelper final : public TVKInnerLibraryHelper
{
public:
    static inline const QString kTypesFileName = QStringLiteral("types.plist");
    static inline const QString kExtensionsModeKey = QStringLiteral("extensionsMode");
    static inline const QString kAllowedImportExtensionsKey
        = QStringLiteral("allowedImportExtensions");
    static inline const QString kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey
        = QStringLiteral("allowTheImportingOfFilesInSpecifiedGroupsOnly");
    static inline const QString kGroupUuidsKey = QStringLiteral("groupUuids");
    static inline const QString kGroupNamesKey = QStringLiteral("groupNames");
    static inline const QString kGroupExtensionsArraysKey = QStringLiteral("groupExtensionsArrays");

    // The type column's texts for an extension in no group and for a file without extension.
    static inline const QString kOtherReplacement = QStringLiteral("Other");
    static inline const QString kNoneReplacement = QStringLiteral("None");

    // Shaped as TVKTypeItemFilter's tables: group UUID string (canonical, upper case) -> the
    // group's normalised extensions in stored order; a set of normalised extensions.
    using GroupTable = QHash<QString, QStringList>;
    using ExtensionSet = QSet<QString>;

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryTypesHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryTypesHelper)

    // saveTypesSheetInfo:error: — writes `info` to types.plist. False, logged, when the library
    // folder cannot be located or the file cannot be written (a value a property list cannot
    // carry included); the previous file then stays. `error` is cleared and receives the location
    // failure or the write's reason, whose cause a full or read-only disk shows in. A types.plist
    // that the last load could not read is kept as it stood while `info` is the defaults that load
    // put in its place: only settings the user changed are written over it.
    bool saveTypesSheetInfo(const TVKTypesSheetInfo &info, platform::Error *error) const;

    // loadAndCacheTypesSheetInfo:error: — reads and validates types.plist, caches the result
    // (cacheTypesSheetInfo) and hands it out through `typesSheetInfo` (may be null). Never writes
    // the file. False only when the library folder cannot be located, with `error` set.
    bool loadAndCacheTypesSheetInfo(TVKTypesSheetInfo *typesSheetInfo, platform::Error *error);

    // The last load found a types.plist that it could not read, and cached the defaults in its
    // place (the file itself is left as it is). False after any other load or cacheTypesSheetInfo.
    bool typesFileCouldNotBeRead() const { return m_typesFileCouldNotBeRead; }
    // Why, while typesFileCouldNotBeRead().
    const platform::Error &typesFileReadError() const { return m_typesFileReadError; }

    // cacheTypesSheetInfo: — replaces the cached settings and recomputes every table. In groups
    // mode the three group arrays must have equal counts (a broken invariant, "count mismatch",
    // otherwise: the loader guarantees it, and so does the file-types sheet).
    void cacheTypesSheetInfo(const TVKTypesSheetInfo &info);

    // replacementForExtensionString: — the type column's text for `extension` (a null QString
    // for none): in groups mode the name of the group that holds its normalised form,
    // kOtherReplacement when no group does, kNoneReplacement for no or an empty extension; a null
    // QString (the column shows the raw extension) in extensions mode and before the first load.
    QString replacementForExtensionString(const QString &extension) const;

    // The cached settings and the tables made from them; nothing before the first load.
    //   extensionsMode: the cached settings' mode.
    //   extensionsToGroupNamesDictionary: normalised extension -> group name (groups mode).
    //   lowercaseAndDecomposedAllowedImportExtensions: what an import accepts; nothing for no
    //     restriction (extensions mode with no allowed extensions, groups mode without the flag).
    //   groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary,
    //   allLowercaseAndDecomposedTypeGroupExtensions: the smart lists' group tables (groups mode;
    //     nothing in extensions mode, which is what the type filters expect there).
    std::optional<bool> extensionsMode() const { return m_extensionsMode; }
    const std::optional<QHash<QString, QString>> &extensionsToGroupNamesDictionary() const
    {
        return m_extensionsToGroupNamesDictionary;
    }
    const std::optional<ExtensionSet> &lowercaseAndDecomposedAllowedImportExtensions() const
    {
        return m_lowercaseAndDecomposedAllowedImportExtensions;
    }
    const std::optional<GroupTable> &
    groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary() const
    {
        return m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary;
    }
    const std::optional<ExtensionSet> &allLowercaseAndDecomposedTypeGroupExtensions() const
    {
        return m_allLowercaseAndDecomposedTypeGroupExtensions;
    }
    const std::optional<TVKTypesSheetInfo> &cachedTypesSheetInfo() const
    {
        return m_cachedTypesSheetInfo;
    }

    // The settings a library has without types.plist, and what a damaged one reads as:
    // extensions mode, no restriction, no groups.
    static TVKTypesSheetInfo defaultTypesSheetInfo();

    // Checks of the loader. containsNonOrEmptyString: true when some element is not a string or
    // is empty. containsNonOrEmptyArray_Or_ArrayContainingNonOrEmptyString: true when some
    // element is not an array, is an empty array, or holds a non-string or empty string.
    static bool containsNonOrEmptyString(const QVariantList &array);
    static bool
    containsNonOrEmptyArray_Or_ArrayContainingNonOrEmptyString(const QVariantList &array);
    // The normalised forms of `array`'s strings.
    static ExtensionSet lowercaseAndDecomposedSetFromArray(const QStringList &array);

    // typesFileUrlWithError: — the path of types.plist; a null QString, logged "Unable to obtain
    // URL for types file.", when the library folder cannot be located.
    QString typesFileUrlWithError(platform::Error *error) const;

private:
    std::optional<bool> m_extensionsMode;
    std::optional<QHash<QString, QString>> m_extensionsToGroupNamesDictionary;
    std::optional<ExtensionSet> m_lowercaseAndDecomposedAllowedImportExtensions;
    std::optional<GroupTable> m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary;
    std::optional<ExtensionSet> m_allLowercaseAndDecomposedTypeGroupExtensions;
    std::optional<TVKTypesSheetInfo> m_cachedTypesSheetInfo;
    bool m_typesFileCouldNotBeRead = false;
    platform::Error m_typesFileReadError;
};
