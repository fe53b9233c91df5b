#include "storage/types/TVKInnerLibraryTypesHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/ArrayString.h"
#include "storage/ErrorCustom.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

#include <QFileInfo>
#include <QMetaType>
#include <QVariantMap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Helper = TVKInnerLibraryTypesHelper;

// The truth of a stored number, as the settings files hold booleans (and hand-edited files
// integers or reals); nothing for a value that is not a number. NaN is no setting at all.
std::optional<bool> flagFromNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::ULongLong:
        return value.toULongLong() != 0;
    case QMetaType::Double:
        if (std::isnan(value.toDouble())) {
            return std::nullopt;
        }
        return value.toDouble() != 0;
    default:
        return std::nullopt;
    }
}

// The elements of an array value; nothing for a value that is not one. Property lists read
// arrays as QVariantList; a QStringList is accepted as well, as the array checks of ArrayArray do.
std::optional<QVariantList> arrayFromValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        return value.toList();
    }
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList strings = value.toStringList();
        return QVariantList(strings.cbegin(), strings.cend());
    }
    return std::nullopt;
}

// Callers have checked that every element is a string.
QStringList stringsFromArray(const QVariantList &array)
{
    QStringList strings;
    strings.reserve(array.size());
    for (const QVariant &element : array) {
        strings.append(element.toString());
    }
    return strings;
}

QVariantList arrayFromStrings(const QStringList &strings)
{
    return QVariantList(strings.cbegin(), strings.cend());
}

std::optional<TVKTypesSheetInfo> extensionsModeInfoFromDictionary(const QVariantMap &dictionary)
{
    TVKTypesSheetInfo info;
    info.extensionsMode = true;
    const QVariant allowed = dictionary.value(Helper::kAllowedImportExtensionsKey);
    if (!allowed.isValid()) {
        return info;
    }
    const std::optional<QVariantList> allowedArray = arrayFromValue(allowed);
    if (!allowedArray || Helper::containsNonOrEmptyString(*allowedArray)) {
        return std::nullopt;
    }
    info.allowedImportExtensions = stringsFromArray(*allowedArray);
    return info;
}

std::optional<TVKTypesSheetInfo> groupsModeInfoFromDictionary(const QVariantMap &dictionary)
{
    const std::optional<bool> restricted = flagFromNumber(
        dictionary.value(Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey));
    const std::optional<QVariantList> uuidStrings
        = arrayFromValue(dictionary.value(Helper::kGroupUuidsKey));
    const std::optional<QVariantList> names
        = arrayFromValue(dictionary.value(Helper::kGroupNamesKey));
    const std::optional<QVariantList> extensionsArrays
        = arrayFromValue(dictionary.value(Helper::kGroupExtensionsArraysKey));
    if (!restricted || !uuidStrings || !names || !extensionsArrays
        || Helper::containsNonOrEmptyString(*uuidStrings) || uuidStrings->isEmpty()
        || uuidStrings->size() != names->size()
        || uuidStrings->size() != extensionsArrays->size()) {
        return std::nullopt;
    }
    // One group without a name or without extensions, or a blank extension, costs only that
    // group or extension, with a warning: the other groups stay, as the migration leaves out a
    // group that it cannot decode. Other damage still reads as the default settings.
    QVariantList keptUuidStrings;
    QVariantList keptNames;
    QVariantList keptExtensionsArrays;
    bool dropped = false;
    for (qsizetype i = 0; i < uuidStrings->size(); ++i) {
        const QVariant &name = names->at(i);
        const std::optional<QVariantList> extensions = arrayFromValue(extensionsArrays->at(i));
        if (name.typeId() != QMetaType::QString || !extensions) {
            return std::nullopt;
        }
        QVariantList kept;
        for (const QVariant &extension : *extensions) {
            if (extension.typeId() != QMetaType::QString) {
                return std::nullopt;
            }
            if (extension.toString().isEmpty()) {
                dropped = true;
            } else {
                kept.append(extension);
            }
        }
        if (name.toString().isEmpty() || kept.isEmpty()) {
            dropped = true;
            continue;
        }
        keptUuidStrings.append(uuidStrings->at(i));
        keptNames.append(name);
        keptExtensionsArrays.append(QVariant(kept));
    }
    if (keptUuidStrings.isEmpty()) {
        return std::nullopt;
    }
    if (dropped) {
        QLM_WARNING(u"Type groups without a name or without extensions, and blank "
                    u"extensions, were left out of the types file."_s);
    }

    TVKTypesSheetInfo info;
    info.extensionsMode = false;
    info.allowTheImportingOfFilesInSpecifiedGroupsOnly = *restricted;
    // Smart-list filters name a group by its UUID and the group table is keyed by it: two groups
    // with one UUID (in any spelling) would leave one of them out of the table, so that a filter
    // on that group matched the other group's extensions. No sheet writes such a file.
    QSet<QUuid> seen;
    for (const QVariant &uuidString : std::as_const(keptUuidStrings)) {
        const std::optional<QUuid> uuid = QLMUuid::fromString(uuidString.toString());
        if (!uuid || seen.contains(*uuid)) {
            return std::nullopt;
        }
        seen.insert(*uuid);
        info.groupUuids.append(*uuid);
    }
    info.groupNames = stringsFromArray(keptNames);
    for (const QVariant &extensions : std::as_const(keptExtensionsArrays)) {
        info.groupExtensionsArrays.append(stringsFromArray(*arrayFromValue(extensions)));
    }
    return info;
}

// The settings in a types.plist dictionary; nothing when it holds neither valid shape.
std::optional<TVKTypesSheetInfo> typesSheetInfoFromDictionary(const QVariantMap &dictionary)
{
    const std::optional<bool> extensionsMode
        = flagFromNumber(dictionary.value(Helper::kExtensionsModeKey));
    if (!extensionsMode) {
        return std::nullopt;
    }
    return *extensionsMode ? extensionsModeInfoFromDictionary(dictionary)
                           : groupsModeInfoFromDictionary(dictionary);
}

QString normalised(const QString &extension)
{
    return FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(extension);
}

} // namespace

TVKInnerLibraryTypesHelper::~TVKInnerLibraryTypesHelper() = default;

TVKTypesSheetInfo TVKInnerLibraryTypesHelper::defaultTypesSheetInfo()
{
    TVKTypesSheetInfo info;
    info.extensionsMode = true;
    return info;
}

QString TVKInnerLibraryTypesHelper::typesFileUrlWithError(platform::Error *error) const
{
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    const QString url
        = windowController ? windowController->urlForFile(kTypesFileName, error) : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL for types file."_s);
        return {};
    }
    return url;
}

bool TVKInnerLibraryTypesHelper::saveTypesSheetInfo(const TVKTypesSheetInfo &info,
                                                    platform::Error *error) const
{
    platform::setError(error, {});
    QVariantMap dictionary{{kExtensionsModeKey, info.extensionsMode}};
    if (info.extensionsMode) {
        if (!info.allowedImportExtensions.isEmpty()) {
            dictionary.insert(kAllowedImportExtensionsKey,
                              arrayFromStrings(info.allowedImportExtensions));
        }
    } else {
        dictionary.insert(kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey,
                          info.allowTheImportingOfFilesInSpecifiedGroupsOnly);
        QVariantList uuidStrings;
        for (const QUuid &uuid : info.groupUuids) {
            uuidStrings.append(QLMUuid::canonicalString(uuid));
        }
        dictionary.insert(kGroupUuidsKey, uuidStrings);
        if (!info.groupNames.isEmpty()) {
            dictionary.insert(kGroupNamesKey, arrayFromStrings(info.groupNames));
        }
        if (!info.groupExtensionsArrays.isEmpty()) {
            QVariantList extensionsArrays;
            for (const QStringList &extensions : info.groupExtensionsArrays) {
                extensionsArrays.append(QVariant(arrayFromStrings(extensions)));
            }
            dictionary.insert(kGroupExtensionsArraysKey, extensionsArrays);
        }
    }

    const QString url = typesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain types file URL"_s);
        return false;
    }
    // The sheet shows the defaults in place of a file that could not be read; its OK without a
    // change would otherwise replace what the file still holds (all of the user's groups, perhaps)
    // with nothing.
    if (m_typesFileCouldNotBeRead && m_cachedTypesSheetInfo && info == *m_cachedTypesSheetInfo) {
        QLM_WARNING(u"The types file could not be read and the types were not changed; it is kept "
                    u"as it is: "_s
                    + url);
        return true;
    }
    platform::Error writeError;
    if (!platform::PropertyList::writeFile(url, dictionary, &writeError)) {
        QLM_ERROR(u"Unable to write dictionary to types file: " + url);
        platform::setError(
            error, ErrorCustom::withConditionOfPath(writeError, url, ErrorCustom::Access::Write));
        return false;
    }
    return true;
}

bool TVKInnerLibraryTypesHelper::loadAndCacheTypesSheetInfo(TVKTypesSheetInfo *typesSheetInfo,
                                                            platform::Error *error)
{
    platform::setError(error, {});
    const QString url = typesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain types file URL"_s);
        return false;
    }

    // A new library has no types.plist. A folder in its place cannot have been written by us
    // either; both read as the default without a warning, and neither is touched.
    std::optional<TVKTypesSheetInfo> info;
    bool couldNotBeRead = false;
    platform::Error readError;
    if (!TVKDictionaryFileHelper::somethingExistsAtPath(url) || QFileInfo(url).isDir()) {
        info = defaultTypesSheetInfo();
    } else {
        const QVariant root = platform::PropertyList::readFile(url, &readError);
        readError = ErrorCustom::withConditionOfPath(readError, url, ErrorCustom::Access::Read);
        if (root.typeId() == QMetaType::QVariantMap) {
            info = typesSheetInfoFromDictionary(root.toMap());
        }
        if (!info) {
            // Read, but of another shape than the library's: a foreign or damaged file.
            if (readError.isNull()) {
                readError = {platform::ErrorDomain::Platform,
                             platform::PropertyList::MalformedError,
                             u"The types file holds no types Tamsel can read: "_s + url,
                             {}};
            }
            QLM_WARNING(u"Badly formed information in types file. Using sensible defaults."_s);
            info = defaultTypesSheetInfo();
            couldNotBeRead = true;
        }
    }

    if (typesSheetInfo) {
        *typesSheetInfo = *info;
    }
    cacheTypesSheetInfo(*info);
    m_typesFileCouldNotBeRead = couldNotBeRead;
    m_typesFileReadError = couldNotBeRead ? readError : platform::Error();
    return true;
}

void TVKInnerLibraryTypesHelper::cacheTypesSheetInfo(const TVKTypesSheetInfo &info)
{
    m_cachedTypesSheetInfo = info;
    m_typesFileCouldNotBeRead = false;
    m_typesFileReadError = {};
    m_extensionsMode = info.extensionsMode;

    if (info.extensionsMode) {
        m_extensionsToGroupNamesDictionary.reset();
        m_lowercaseAndDecomposedAllowedImportExtensions.reset();
        if (!info.allowedImportExtensions.isEmpty()) {
            m_lowercaseAndDecomposedAllowedImportExtensions
                = lowercaseAndDecomposedSetFromArray(info.allowedImportExtensions);
        }
        m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary.reset();
        m_allLowercaseAndDecomposedTypeGroupExtensions.reset();
        return;
    }

    QLM_ASSERT(info.groupUuids.size() == info.groupNames.size()
                   && info.groupExtensionsArrays.size() == info.groupNames.size(),
               u"count mismatch"_s);
    QHash<QString, QString> extensionsToGroupNames;
    GroupTable groupTable;
    for (qsizetype i = 0; i < info.groupNames.size(); ++i) {
        const QString &name = info.groupNames.at(i);
        QStringList groupExtensions;
        groupExtensions.reserve(info.groupExtensionsArrays.at(i).size());
        for (const QString &extension : info.groupExtensionsArrays.at(i)) {
            const QString form = normalised(extension);
            // A later group replaces an earlier one: an extension in several groups shows the
            // name of the last of them.
            extensionsToGroupNames.insert(form, name);
            groupExtensions.append(form);
        }
        groupTable.insert(QLMUuid::canonicalString(info.groupUuids.at(i)), groupExtensions);
    }

    ExtensionSet allExtensions;
    allExtensions.reserve(extensionsToGroupNames.size());
    for (auto it = extensionsToGroupNames.cbegin(); it != extensionsToGroupNames.cend(); ++it) {
        allExtensions.insert(it.key());
    }
    m_extensionsToGroupNamesDictionary = std::move(extensionsToGroupNames);
    m_lowercaseAndDecomposedAllowedImportExtensions.reset();
    if (info.allowTheImportingOfFilesInSpecifiedGroupsOnly) {
        m_lowercaseAndDecomposedAllowedImportExtensions = allExtensions;
    }
    m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary = std::move(groupTable);
    m_allLowercaseAndDecomposedTypeGroupExtensions = std::move(allExtensions);
}

QString TVKInnerLibraryTypesHelper::replacementForExtensionString(const QString &extension) const
{
    const QString form = normalised(extension);
    if (!m_extensionsMode || *m_extensionsMode || !m_extensionsToGroupNamesDictionary) {
        return {};
    }
    if (form.isEmpty()) {
        return kNoneReplacement;
    }
    return m_extensionsToGroupNamesDictionary->value(form, kOtherReplacement);
}

bool TVKInnerLibraryTypesHelper::containsNonOrEmptyString(const QVariantList &array)
{
    return ArrayString::containsNonOrEmptyString(array);
}

bool TVKInnerLibraryTypesHelper::containsNonOrEmptyArray_Or_ArrayContainingNonOrEmptyString(
    const QVariantList &array)
{
    for (const QVariant &element : array) {
        const std::optional<QVariantList> inner = arrayFromValue(element);
        if (!inner || inner->isEmpty() || containsNonOrEmptyString(*inner)) {
            return true;
        }
    }
    return false;
}

TVKInnerLibraryTypesHelper::ExtensionSet
TVKInnerLibraryTypesHelper::lowercaseAndDecomposedSetFromArray(const QStringList &array)
{
    ExtensionSet set;
    set.reserve(array.size());
    for (const QString &string : array) {
        set.insert(normalised(string));
    }
    return set;
}
