#pragma once

#include "migration/oldformats/TVKOldTamselStore.h"
#include "platform/Error.h"
#include "platform/SequentialArchive.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class TVKCompoundItemFilter;
class TVKInnerLibraryRegularListItem;
class TVKInnerLibrarySmartListItem;
class TVKOldTamselAliasArchiveReader;
class TVKOldTamselLocalDays;
class TVKOldTamselCompoundSemiPredicate;
class TVKOldTamselStore;
class TVKSQLiteFile;

// One migration of the previous version's data into a new library, used once: the reading half
// (TVKOldTamselMigratorReading.cpp) opens the old store, fetches its five entities and gives every
// old object its new identity; the writing half (TVKOldTamselMigratorWriting.cpp) builds the new
// library in a temporary folder and moves it, complete and marked with ".migrated", into the
// managed "Libraries" folder. Runs on one background queue and touches no widget.
//
// Old data of another class than the one the step expects fails the run with an error line that
// names the entity, the property and the object's old uuid. Nothing is ever written to the old
// data folder: the store is read from a copy in the run's private folder.
class TVKOldTamselMigrator
{
public:
    static inline const QString kOldTableLayoutsUserDefaultKey
        = QStringLiteral("TableViewController.KvMainTableLayoutsUserDefault");
    static inline const QString kLibraryName = QStringLiteral("Tamsel Library");

    TVKOldTamselMigrator();
    ~TVKOldTamselMigrator();
    TVKOldTamselMigrator(const TVKOldTamselMigrator &) = delete;
    TVKOldTamselMigrator &operator=(const TVKOldTamselMigrator &) = delete;

    // --- Reading ---

    // Opens the store (model file, store file) and fills every field below; false, with the
    // store's error where it reported one, on failure (logged).
    bool obtainAllOldDataFromModelFileUrl(const QString &modelFileUrl, const QString &dataFileUrl,
                                          platform::Error *error);

    // A new filter tree for an old predicate tree (needs the maps of a successful read).
    std::shared_ptr<TVKCompoundItemFilter>
    compoundItemFilterFromCompoundSemiPredicate(const TVKOldTamselCompoundSemiPredicate &predicate);
    // The pure GMT date of the day on which `date` falls in the current time zone.
    static QDateTime pureGmtDateFromDate(const QDateTime &date);

    using Objects = std::vector<const TVKOldTamselObject *>;
    const Objects &fileItems() const { return m_fileItems; }
    // The item id of every file item by its old uuid, made at each call (the migration itself
    // keeps the ids by object).
    QHash<QString, quint64> fileItemUuidsToItemIds() const;
    const Objects &attributeInformations() const { return m_attributeInformations; }
    const QHash<QString, QString> &attributeInformationUuidsToUuidStrings() const
    {
        return m_attributeInformationUuidsToUuidStrings;
    }
    const Objects &typeGroups() const { return m_typeGroups; }
    const QHash<QString, QString> &typeGroupUuidsToUuidStrings() const
    {
        return m_typeGroupUuidsToUuidStrings;
    }
    const TVKOldTamselObject *typeSettings() const { return m_typeSettings; }
    const Objects &rootLevelTreeNodes() const { return m_rootLevelTreeNodes; }
    const QHash<QString, QString> &treeNodeUuidsToSidebarItemUuidStrings() const
    {
        return m_treeNodeUuidsToSidebarItemUuidStrings;
    }
    const std::optional<QVariantMap> &oldTableLayoutsDictionary() const
    {
        return m_oldTableLayoutsDictionary;
    }

    // --- Writing ---

    // Writes the new library and moves it into "Libraries"; false, logged, on the first failure,
    // leaving what was written in the temporary folder.
    bool performMigrationWithError(platform::Error *error);
    // The folder the run moved the library to, once it succeeded.
    const QString &migratedLibraryFolder() const { return m_migratedLibraryFolder; }
    // The temporary folder the run wrote the library in (empty before it was made).
    const QString &temporaryLibraryFolder() const { return m_temporaryLibraryFolder; }

    // The list items of old tree nodes in sibling order (stable by sort index, then store order);
    // nothing when a node holds old data of another class, or when the lists nest deeper than
    // the cooked sidebar items can hold (conversionFailure() says which).
    std::optional<TVKGeneralSidebarItemProtocol::Children>
    sidebarItemsFromTreeNodes(const Objects &nodes);
    std::shared_ptr<TVKInnerLibraryRegularListItem>
    regularListItemFromRegularListTreeNode(const TVKOldTamselObject &node);
    std::shared_ptr<TVKInnerLibrarySmartListItem>
    smartListItemFromSmartListTreeNode(const TVKOldTamselObject &node);
    const QString &conversionFailure() const { return m_conversionFailure; }

    QVariantMap tableColumnLayoutsFromDefaultsDict(const QVariantMap &dictionary) const;
    QVariantMap sortDescriptorRepresentationsFromDefaultsDict(const QVariantMap &dictionary) const;
    QVariantList tableColumnLayoutRepFromDictForNode(const QVariantMap &dictionary) const;
    QVariantList sortDescriptorsRepFromDictForNode(const QVariantMap &dictionary) const;

private:
    // `level` counts the list folders above `nodes`: 0 for the lists under the root.
    std::optional<TVKGeneralSidebarItemProtocol::Children>
    sidebarItemsFromTreeNodes(const Objects &nodes, int level);
    bool buildMap(const Objects &objects, const QString &entityName, bool itemIds);
    bool fail(const QString &message, platform::Error *error);
    // "<entity> <uuid>: '<property>' <what>" for old data of another class.
    QString wrongClass(const TVKOldTamselObject &object, const QString &property,
                       const QString &what) const;
    std::optional<QString> newColumnIdentifier(const QVariant &oldIdentifier) const;
    std::optional<QString> newLayoutKey(const QVariant &oldKey) const;

    struct AttributeColumn
    {
        QString oldUuid;
        QString newUuid;
        QString type;
        TVKOldTamselObject::Key key{oldUuid};
    };
    bool writeItemsAndAttributes(const QString &libraryFolder, platform::Error *error);
    bool writeItems(const QString &libraryFolder, platform::Error *error);
    bool finishItems(TVKSQLiteFile &file, platform::Error *error);
    bool writeAttributes(const QString &libraryFolder, platform::Error *error);
    bool writeAttributeValues(const QString &libraryFolder, platform::Error *error);
    // What making item rows needs of its own, for one thread at a time (defined in the writing
    // half): the file items' property keys, which keep what they looked up, the alias reader and
    // the days of the time zone that date attribute values keep.
    struct RowReader;
    // The six built-in values of the item at `index`; false with the failure's text for old data
    // of another class.
    bool itemRow(size_t index, RowReader &reader, QVariantList *row, QString *failure) const;
    // The attributes.plist entry of an old attribute; nothing, with the failure's text, for one
    // that cannot be taken over.
    std::optional<QVariantMap> attributeEntry(const TVKOldTamselObject &attribute,
                                              QString *failure) const;
    std::vector<AttributeColumn> attributeColumns() const;
    // The value to store for the item's value of `column`: a QString, a qint64, a double (seconds
    // since 1970 of a pure GMT date) or invalid for none; false with the failure's text for a
    // value of another class.
    bool attributeValue(const TVKOldTamselObject &item, const AttributeColumn &column,
                        TVKOldTamselLocalDays &days, QVariant *value, QString *failure) const;
    bool writeTypes(const QString &libraryFolder, platform::Error *error);
    // The sidebar items' file, made from the lists without writing it: its bytes (null when
    // there are no lists), or the failure's message with the error that came with it.
    struct SidebarItemsData
    {
        QByteArray data;
        QString failure;
        // The property list writer's error, when it is the writer that failed.
        platform::Error error;
        bool writerFailed = false;
    };
    // Reads the store and the maps only, so that it may run while the items are written.
    SidebarItemsData sidebarItemsData();
    bool writeSidebarItems(const QString &libraryFolder, const SidebarItemsData &made,
                           platform::Error *error);
    bool writePreferences(const QString &libraryFolder, platform::Error *error);

    QTemporaryDir m_privateFolder;
    std::unique_ptr<TVKOldTamselStore> m_moc;
    Objects m_fileItems;
    Objects m_attributeInformations;
    QHash<QString, QString> m_attributeInformationUuidsToUuidStrings;
    Objects m_typeGroups;
    QHash<QString, QString> m_typeGroupUuidsToUuidStrings;
    const TVKOldTamselObject *m_typeSettings = nullptr;
    Objects m_rootLevelTreeNodes;
    QHash<QString, QString> m_treeNodeUuidsToSidebarItemUuidStrings;
    std::optional<QVariantMap> m_oldTableLayoutsDictionary;
    // The tree nodes converted so far: a node met again (inside itself, or under two parents) is
    // skipped, so that a damaged tree cannot make the conversion recurse for ever.
    QSet<const TVKOldTamselObject *> m_metNodes;
    QString m_conversionFailure;
    // The item id of every file item.
    QHash<const TVKOldTamselObject *, quint64> m_itemIdsOfFileItems;
    QString m_migratedLibraryFolder;
    QString m_temporaryLibraryFolder;
};
