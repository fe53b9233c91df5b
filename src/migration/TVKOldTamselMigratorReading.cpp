// The reading half of the migrator: opening the old store, its maps, the lists root, the old
// layouts and the conversion of old predicate trees.

#include "migration/TVKOldTamselMigrator.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "migration/TVKOldTamselLocalDays.h"
#include "migration/oldformats/TVKOldTamselComparisonSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselStore.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <QUuid>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString newUuidString()
{
    // The canonical spelling is relied on later: attribute UUID strings become quoted column names
    // in the items database, and tree node UUID strings are parsed back with QUuid::fromString().
    return QLMUuid::canonicalString(QUuid::createUuid());
}

} // namespace

TVKOldTamselMigrator::TVKOldTamselMigrator() = default;
TVKOldTamselMigrator::~TVKOldTamselMigrator() = default;

QString TVKOldTamselMigrator::wrongClass(const TVKOldTamselObject &object, const QString &property,
                                         const QString &what) const
{
    // The object may be the very one whose uuid is missing or of another class, so the type is
    // tested and "(none)" stands in. A finished text looks like: 'FileItem' with uuid 'X': 'name'
    // is not a string.
    const QVariant uuid = object.valueForKey(u"uuid"_s);
    return u"'" + object.entityName() + u"' with uuid '"
        + (uuid.typeId() == QMetaType::QString ? uuid.toString() : u"(none)"_s) + u"': '" + property
        + u"' " + what;
}

// Works in two passes: the first collects and checks all the uuids, the second fills one map. A
// missing, non-string or repeated uuid fails before a map is touched. `itemIds` chooses numeric
// ids keyed by object; otherwise `entityName` chooses which uuid map is replaced.
bool TVKOldTamselMigrator::buildMap(const Objects &objects, const QString &entityName, bool itemIds)
{
    // The uuid is looked up once per entity, not once per object by its name.
    const TVKOldTamselObject::Key uuidKey(u"uuid"_s);
    // Runs parallel to `objects`: keys[i] is the uuid of objects[i], which is what the indexes in
    // `hashes` refer to.
    std::vector<QString> keys;
    keys.reserve(objects.size());
    for (const TVKOldTamselObject *object : objects) {
        if (!uuidKey.isDeclaredBy(*object)) {
            QLM_ERROR(u"'" + entityName + u"' does not respond to 'uuid'.");
            return false;
        }
        const QVariant uuid = uuidKey.valueOf(*object);
        if (uuid.typeId() != QMetaType::QString) {
            QLM_ERROR(u"'" + entityName + u"' 'uuid' is not a string.");
            return false;
        }
        keys.push_back(uuid.toString());
    }
    // A uuid met twice: the hashes sorted, and the texts compared only where two hashes agree.
    // A hash table of 100,000 uuids compares texts at nearly every probe.
    std::vector<std::pair<size_t, size_t>> hashes;
    hashes.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        hashes.emplace_back(qHash(keys[i]), i);
    }
    std::sort(hashes.begin(), hashes.end());
    // Walks runs of equal hashes. With sorted hashes 5, 5, 9 the first run is [0, 2) and compares
    // one pair; the next is [2, 3) and compares nothing. Different uuids may share a hash, so only
    // equal texts count as duplicates.
    for (size_t first = 0; first < hashes.size();) {
        size_t last = first + 1;
        while (last < hashes.size() && hashes[last].first == hashes[first].first) {
            ++last;
        }
        for (size_t i = first; i < last; ++i) {
            for (size_t j = i + 1; j < last; ++j) {
                if (keys[hashes[i].second] == keys[hashes[j].second]) {
                    QLM_ERROR(u"Duplicate 'uuid' encountered for '" + entityName + u"'.");
                    return false;
                }
            }
        }
        first = last;
    }
    if (itemIds) {
        // The item ids count the items in store order from 1.
        m_itemIdsOfFileItems.clear();
        m_itemIdsOfFileItems.reserve(qsizetype(objects.size()));
        // Starting at 1 leaves 0 free to mean "no such item", which is what value() returns for an
        // unknown object. The numbering must stay in step with itemRow() and
        // writeAttributeValues(), which both compute the id as index + 1.
        quint64 next = 1;
        for (const TVKOldTamselObject *object : objects) {
            m_itemIdsOfFileItems.insert(object, next++);
        }
        return true;
    }
    QHash<QString, QString> uuids;
    uuids.reserve(qsizetype(keys.size()));
    for (const QString &key : keys) {
        uuids.insert(key, newUuidString());
    }
    // The last branch takes whatever entity is left; obtainAllOldDataFromModelFileUrl() only sends
    // TreeNode there.
    if (entityName == u"AttributeInformation") {
        m_attributeInformationUuidsToUuidStrings = std::move(uuids);
    } else if (entityName == u"TypeGroup") {
        m_typeGroupUuidsToUuidStrings = std::move(uuids);
    } else {
        m_treeNodeUuidsToSidebarItemUuidStrings = std::move(uuids);
    }
    return true;
}

QHash<QString, quint64> TVKOldTamselMigrator::fileItemUuidsToItemIds() const
{
    const TVKOldTamselObject::Key uuidKey(u"uuid"_s);
    QHash<QString, quint64> ids;
    for (const TVKOldTamselObject *item : m_fileItems) {
        ids.insert(uuidKey.valueOf(*item).toString(), m_itemIdsOfFileItems.value(item));
    }
    return ids;
}

bool TVKOldTamselMigrator::obtainAllOldDataFromModelFileUrl(const QString &modelFileUrl,
                                                            const QString &dataFileUrl,
                                                            platform::Error *error)
{
    platform::setError(error, {});
    // Tested first because the store is opened with this folder as its working place.
    // QTemporaryDir removes the folder when the migrator is destroyed.
    if (!m_privateFolder.isValid()) {
        QLM_ERROR(u"Unable to make a private folder for reading the old store."_s);
        return false;
    }
    platform::Error storeError;
    m_moc = TVKOldTamselStore::open(modelFileUrl, dataFileUrl, m_privateFolder.path(), &storeError);
    if (!m_moc) {
        platform::setError(error, storeError);
        if (storeError.code == TVKOldTamselStore::kMalformedModelError) {
            QLM_ERROR(u"Unable to load model from: " + modelFileUrl);
        } else {
            QLM_ERROR(u"Unable to add persistent store."_s);
        }
        QLM_ERROR(storeError.description());
        return false;
    }

    // An entity without objects is a success with an empty vector; only a missing result is a
    // failure, and then `*into` keeps what it had.
    const auto fetch = [&](const QString &entity, Objects *into) {
        platform::Error fetchError;
        std::optional<Objects> objects = m_moc->fetch(entity, &fetchError);
        if (!objects) {
            platform::setError(error, fetchError);
            QLM_ERROR(u"Unable to fetch '" + entity + u"' objects. " + fetchError.description());
            return false;
        }
        *into = std::move(*objects);
        return true;
    };
    Objects typeSettings;
    Objects treeNodes;
    // The chain stops at the first failure, and each map is built right after its own fetch.
    // TypeSettings gets no map because nothing looks it up by uuid; the TreeNode map follows once
    // the lists root is known.
    if (!fetch(u"FileItem"_s, &m_fileItems) || !buildMap(m_fileItems, u"FileItem"_s, true)
        || !fetch(u"AttributeInformation"_s, &m_attributeInformations)
        || !buildMap(m_attributeInformations, u"AttributeInformation"_s, false)
        || !fetch(u"TypeGroup"_s, &m_typeGroups) || !buildMap(m_typeGroups, u"TypeGroup"_s, false)
        || !fetch(u"TypeSettings"_s, &typeSettings) || !fetch(u"TreeNode"_s, &treeNodes)) {
        return false;
    }
    // Only the first settings object counts. Null is a normal outcome that writeTypes() reads as
    // "no allowed extensions were set".
    m_typeSettings = typeSettings.empty() ? nullptr : typeSettings.front();

    for (const TVKOldTamselObject *node : treeNodes) {
        if (!node->respondsTo(u"displayName"_s)) {
            QLM_ERROR(u"TreeNode doesn’t respond to displayName. Should never happen."_s);
            return false;
        }
        // Both tests are needed: a node that merely has the title "LISTS" is passed over unless it
        // is also a special group.
        if (node->valueForKey(u"displayName"_s) != QVariant(u"LISTS"_s)
            || node->valueForKey(u"isSpecialGroup"_s) != QVariant(true)) {
            continue;
        }
        if (!node->respondsTo(u"children"_s)) {
            QLM_ERROR(u"LISTS special group node doesn’t respond to 'children'. Should never "
                      u"happen."_s);
            return false;
        }
        const std::optional<Objects> children = node->setForKey(u"children"_s);
        if (!children) {
            QLM_ERROR(u"LISTS special group node’s 'children' is not a set. Should never "
                      u"happen."_s);
            return false;
        }
        // The first match wins. When no node matches, the root level stays empty, the read still
        // succeeds, and the new library gets no sidebar items file.
        m_rootLevelTreeNodes = *children;
        break;
    }
    // Covers every fetched tree node, not just those under LISTS, so a repeated uuid anywhere in
    // the tree fails the read. Sidebar identifiers and layout keys are both taken from this map.
    if (!buildMap(treeNodes, u"TreeNode"_s, false)) {
        return false;
    }
    const QVariant layouts = platform::UserDefaults::standardUserDefaults()->objectForKey(
        kOldTableLayoutsUserDefaultKey);
    // Layouts are optional: an absent value, or one that is not a dictionary, leaves the field
    // empty and writePreferences() then writes no file.
    if (layouts.typeId() == QMetaType::QVariantMap) {
        m_oldTableLayoutsDictionary = layouts.toMap();
    }
    return true;
}

QDateTime TVKOldTamselMigrator::pureGmtDateFromDate(const QDateTime &date)
{
    return TVKPureGMTDateItemFilter::pureGmtDateFromDate(date);
}

// Rebuilds the tree recursively with the same nesting, modes and order. A comparison whose key
// path has no counterpart in the new library is left out, so the result may hold fewer subfilters
// than the predicate, but it is never null.
std::shared_ptr<TVKCompoundItemFilter>
TVKOldTamselMigrator::compoundItemFilterFromCompoundSemiPredicate(
    const TVKOldTamselCompoundSemiPredicate &predicate)
{
    using Kind = TVKOldTamselComparisonSemiPredicate::Kind;
    auto filter = std::make_shared<TVKCompoundItemFilter>();
    filter->setMode(predicate.mode());
    for (const TVKOldTamselSemiPredicate::Pointer &subpredicate : predicate.subpredicates()) {
        if (const auto *compound
            = dynamic_cast<const TVKOldTamselCompoundSemiPredicate *>(subpredicate.get())) {
            filter->subfilters().push_back(compoundItemFilterFromCompoundSemiPredicate(*compound));
            continue;
        }
        const auto *comparison
            = dynamic_cast<const TVKOldTamselComparisonSemiPredicate *>(subpredicate.get());
        // A null subpredicate gets this name, matches no kind and ends in the skipping branch
        // below.
        const QString className = subpredicate ? subpredicate->className() : u"(nil)"_s;
        // The kinds share one C++ class, so the stored class name, not the type, tells them apart.
        const auto isKind = [&](Kind kind) {
            return comparison
                && className == TVKOldTamselComparisonSemiPredicate::storedClassName(kind);
        };
        const QString keyPath = comparison ? comparison->keyPath() : QString();
        // Empty unless the key path is the uuid of an old attribute; each branch below uses that
        // emptiness to decide whether a leaf can be made.
        const QString attribute = m_attributeInformationUuidsToUuidStrings.value(keyPath);
        std::shared_ptr<TVKAbstractComparisonItemFilter> leaf;
        if (isKind(Kind::Text)) {
            if (keyPath == TVKItemKeys::name) {
                leaf = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
            } else if (!attribute.isEmpty()) {
                leaf = std::make_shared<TVKStringItemFilter>(attribute);
            }
            if (leaf) {
                leaf->setOperator(comparison->comparisonOperator());
                leaf->setRightHandSide(comparison->rightHandSide());
            }
        } else if (isKind(Kind::Number)) {
            if (!attribute.isEmpty()) {
                leaf = std::make_shared<TVKNumberItemFilter>(attribute);
                leaf->setOperator(comparison->comparisonOperator());
                leaf->setRightHandSide(comparison->rightHandSide());
            }
        } else if (isKind(Kind::Date)) {
            // The built-in date and attribute dates need different filter classes, yet both get
            // their right-hand side reduced to a pure GMT date.
            if (keyPath == TVKItemKeys::dateAdded) {
                leaf = std::make_shared<TVKOrdinaryDateItemFilter>(TVKItemKeys::dateAdded);
            } else if (!attribute.isEmpty()) {
                leaf = std::make_shared<TVKPureGMTDateItemFilter>(attribute);
            }
            if (leaf) {
                leaf->setOperator(comparison->comparisonOperator());
                // With a right-hand side of another class the leaf keeps its operator and the
                // right-hand side it was constructed with.
                if (comparison->rightHandSide().typeId() == QMetaType::QDateTime) {
                    leaf->setRightHandSide(
                        pureGmtDateFromDate(comparison->rightHandSide().toDateTime()));
                }
            }
        } else if (isKind(Kind::Type)) {
            // The old key path is not consulted here: a type comparison always becomes a filter on
            // the file extension.
            leaf = std::make_shared<TVKTypeItemFilter>(TVKItemKeys::lastResolvedFileExtension);
            leaf->setOperator(comparison->comparisonOperator());
            const QVariant old = comparison->rightHandSide();
            if (old.typeId() == QMetaType::QString) {
                // The "other" group is a fixed constant in both worlds and passes unchanged; a
                // real group is translated to its new UUID string. A group that is no longer in
                // the map yields an invalid right-hand side.
                const QString group = old.toString() == TVKTypeItemFilter::kOtherTypeGroup
                    ? TVKTypeItemFilter::kOtherTypeGroup
                    : m_typeGroupUuidsToUuidStrings.value(old.toString());
                leaf->setRightHandSide(group.isEmpty() ? QVariant() : QVariant(group));
            }
        } else {
            QLM_ERROR(u"Encountered unrecognized subpredicate class: '" + className
                      + u"'. Should never happen, but skipping gracefully.");
            continue;
        }
        if (leaf) {
            filter->subfilters().push_back(std::move(leaf));
        }
    }
    return filter;
}
