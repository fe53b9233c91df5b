/*
 * Reads, lists, extends and prunes the array of attribute entries in a library's attributes file.
 * The operations share no cached state: each asks the window controller for the file's URL anew,
 * and adding or removing chosen attributes reads the whole array, changes it in memory and writes
 * it back whole. Listing skips entries it cannot use, whereas removing chosen attributes carries
 * such entries over unchanged. Failures are logged at each level on the way up.
 */
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/settings/TVKArrayFileHelper.h"

#include <QMetaType>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One usable entry of the file. Keeping the three values together lets a sort by name move the
// UUID and type along with it.
struct Attribute
{
    QUuid uuid;
    QString type;
    QString name;
};

} // namespace

TVKInnerLibraryAttributesFileWeakHelper::~TVKInnerLibraryAttributesFileWeakHelper() = default;

QString
TVKInnerLibraryAttributesFileWeakHelper::attributesFileUrlWithError(platform::Error *error) const
{
    // Without a window controller the URL stays empty and takes the same failure path, but nothing
    // is put into `error` here.
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    const QString url
        = windowController ? windowController->urlForFile(kAttributesFileName, error) : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain attributes file URL."_s);
        return {};
    }
    return url;
}

std::optional<QVariantList>
TVKInnerLibraryAttributesFileWeakHelper::arrayFromAttributesFileWithError(
    platform::Error *error) const
{
    // Drops whatever the caller's error held before, so that a failure below is not mistaken for
    // an older one.
    platform::setError(error, {});
    const QString url = attributesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain url."_s);
        return std::nullopt;
    }
    std::optional<QVariantList> array = TVKArrayFileHelper::arrayInArrayFile(url, error);
    if (!array) {
        QLM_ERROR(u"Unable to obtain array."_s);
    }
    // Empty optional means failure; an empty list is a successful read of a file without
    // attributes, so callers test the optional and not the size.
    return array;
}

bool TVKInnerLibraryAttributesFileWeakHelper::writeArrayToAttributesFile(
    const QVariantList &array, platform::Error *error) const
{
    platform::setError(error, {});
    const QString url = attributesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain url."_s);
        return false;
    }
    if (!TVKArrayFileHelper::writeNewArray(array, url, error)) {
        QLM_ERROR(u"Unable to write array."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibraryAttributesFileWeakHelper::attributeUuids(QList<QUuid> *uuids,
                                                             QStringList *types, QStringList *names,
                                                             platform::Error *error) const
{
    // The output lists are touched only after a successful read, so on failure they keep their
    // former contents.
    const std::optional<QVariantList> array = arrayFromAttributesFileWithError(error);
    if (!array) {
        QLM_ERROR(u"Unable to obtain array."_s);
        return false;
    }

    std::vector<Attribute> attributes;
    attributes.reserve(size_t(array->size()));
    QSet<QUuid> seen;
    for (const QVariant &element : *array) {
        if (element.typeId() != QMetaType::QVariantMap) {
            QLM_UNLIKELY_CONTINUE(u"not dict"_s);
            continue;
        }
        const QVariantMap entry = element.toMap();
        const QVariant uuidValue = entry.value(kUuidKey);
        if (uuidValue.typeId() != QMetaType::QString) {
            QLM_UNLIKELY_CONTINUE(u"not uuid str"_s);
            continue;
        }
        const std::optional<QUuid> uuid = QLMUuid::fromString(uuidValue.toString());
        const QVariant type = entry.value(kTypeKey);
        const QVariant name = entry.value(kNameKey);
        // One unusable value drops the whole entry, which keeps the output lists equally long.
        if (!uuid || type.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString) {
            QLM_UNLIKELY_CONTINUE(u"nil uuid, type, or name"_s);
            continue;
        }
        // Compares parsed UUIDs, and only those of accepted entries. With A (no name), A "Title",
        // A "Year" in the file, the first is skipped as malformed, "Title" is taken and "Year" is
        // ignored.
        if (seen.contains(*uuid)) {
            QLM_WARNING(u"Attribute UUID " + QLMUuid::canonicalString(*uuid)
                        + u" declared twice in attributes file. Ignoring the later entry.");
            continue;
        }
        seen.insert(*uuid);
        attributes.push_back({*uuid, type.toString(), name.toString()});
    }

    // Stable: attributes of equal names keep their order in the file.
    const platform::Collation collation;
    std::stable_sort(attributes.begin(), attributes.end(),
                     [&collation](const Attribute &a, const Attribute &b) {
                         return collation.compare(a.name, b.name) < 0;
                     });

    // Each list is optional. Those asked for are filled in the same sorted order, so index i means
    // the same attribute in all of them.
    if (uuids) {
        uuids->clear();
        for (const Attribute &attribute : attributes) {
            uuids->append(attribute.uuid);
        }
    }
    if (types) {
        types->clear();
        for (const Attribute &attribute : attributes) {
            types->append(attribute.type);
        }
    }
    if (names) {
        names->clear();
        for (const Attribute &attribute : attributes) {
            names->append(attribute.name);
        }
    }
    return true;
}

bool TVKInnerLibraryAttributesFileWeakHelper::addAttributesWithUuids(const QList<QUuid> &uuids,
                                                                     const QStringList &types,
                                                                     const QStringList &names,
                                                                     platform::Error *error) const
{
    // The loop below runs to the size of `uuids` and uses the same index in `types` and `names`,
    // so shorter lists would be read out of range.
    QLM_ASSERT(uuids.size() == types.size() && uuids.size() == names.size(), u"count mismatch"_s);
    std::optional<QVariantList> array = arrayFromAttributesFileWithError(error);
    if (!array) {
        QLM_ERROR(u"Unable to obtain array."_s);
        return false;
    }
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        // A null QUuid is what a caller holds before it made the attribute's UUID.
        QLM_ASSERT(!uuids.at(i).isNull(), u"invalid uuid class"_s);
        // Existing entries are not searched for the same UUID. If one is there, attributeUuids()
        // goes on listing the earlier usable entry and ignores this one.
        array->append(QVariantMap{{kUuidKey, QLMUuid::canonicalString(uuids.at(i))},
                                  {kTypeKey, types.at(i)},
                                  {kNameKey, names.at(i)}});
    }
    // One write after the loop covers all new entries, rather than one write per attribute.
    if (!writeArrayToAttributesFile(*array, error)) {
        QLM_ERROR(u"Unable to write array."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibraryAttributesFileWeakHelper::removeAllAttributesWithError(
    platform::Error *error) const
{
    // Unlike removeAttributesWithUuids(), this does not read the array first, since no old entry
    // is carried over, not even a malformed one.
    if (!writeArrayToAttributesFile(QVariantList(), error)) {
        QLM_ERROR(u"Unable to write empty array."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibraryAttributesFileWeakHelper::removeAttributesWithUuids(
    const QList<QUuid> &uuids, platform::Error *error) const
{
    const std::optional<QVariantList> array = arrayFromAttributesFileWithError(error);
    if (!array) {
        QLM_ERROR(u"Unable to obtain array."_s);
        return false;
    }
    const QSet<QUuid> removed(uuids.cbegin(), uuids.cend());
    QVariantList kept;
    kept.reserve(array->size());
    for (const QVariant &element : *array) {
        if (element.typeId() != QMetaType::QVariantMap) {
            QLM_UNLIKELY_CONTINUE(u"not dict"_s);
            // An entry that cannot be identified cannot be matched either, so it is kept as it
            // stands instead of being lost in the rewrite.
            kept.append(element);
            continue;
        }
        const QVariant uuidValue = element.toMap().value(kUuidKey);
        if (uuidValue.typeId() != QMetaType::QString) {
            QLM_UNLIKELY_CONTINUE(u"not uuid str"_s);
            kept.append(element);
            continue;
        }
        const std::optional<QUuid> uuid = QLMUuid::fromString(uuidValue.toString());
        // Drops every entry with a listed UUID, including duplicates that attributeUuids()
        // ignores; a duplicate left behind would show up in the next listing. Removing A from A,
        // B, A leaves B.
        if (!uuid || !removed.contains(*uuid)) {
            kept.append(element);
        }
    }
    // Runs even if nothing matched: a UUID that is not in the file is no error.
    if (!writeArrayToAttributesFile(kept, error)) {
        QLM_ERROR(u"Unable to write array."_s);
        return false;
    }
    return true;
}
