/*
 * Opens an old database together with the archived object model that describes it, and serves its
 * rows as objects whose values are looked up by property name. Opening decodes the model, links
 * its entities and properties, copies the database into a private folder and reads the number the
 * store gave each entity. Tables and to-many relationships are read at the first fetch that needs
 * them and then kept in memory, so the objects handed out stay valid while the store lives. A
 * relationship can be loaded only once both tables it joins are in memory, and fetch sees to that
 * order.
 */
#include "migration/oldformats/TVKOldTamselStore.h"

#include "platform/BoundedRead.h"
#include "platform/KeyedArchiveObjects.h"
#include "platform/Log.h"
#include "storage/database/TVKSQLiteFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <functional>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <unordered_map>

using platform::Error;
using platform::KeyedArchive::ArchivedObject;
using platform::KeyedArchive::archivedObject;

namespace {

// Seconds from 1970 to the store's reference date, 2001-01-01 00:00:00 GMT.
constexpr double kReferenceDateOffset = 978307200.0;
// Dates the store's numbers are taken as (seconds from the reference date, about the years 5
// and 9900): a number outside is handed on as a number, which the caller names as no date.
constexpr qint64 kEarliestDate = -63'000'000'000;
// Both ends are exclusive. They also keep the arithmetic small: the latest date with the offset
// added and turned into milliseconds is about 2.5e14, far inside 64 bits.
constexpr qint64 kLatestDate = 250'000'000'000;
// Far more entities and properties than any model holds; bounds the work on a damaged model.
constexpr qsizetype kMaximumEntities = 1000;
// Counted over the whole model, not per entity.
constexpr qsizetype kMaximumProperties = 10000;

// The base type is qint64 so that the number read from the model compares with these values
// without a cast. Only Boolean and Date change how loadTable turns a raw value into a QVariant;
// the other types come through as SQLite stored them.
enum AttributeType : qint64 {
    Integer16 = 100,
    Integer32 = 200,
    Integer64 = 300,
    Decimal = 400,
    Double = 500,
    Float = 600,
    String = 700,
    Boolean = 800,
    Date = 900,
    Binary = 1000,
};

// Accepts the multiples of 100 from 100 to 1000, which are exactly the values of AttributeType:
// 700 passes, while 0, 250 and 1100 are refused. A new type outside that pattern needs this test
// changed too.
bool isKnownAttributeType(qint64 type)
{
    return type > 0 && type <= Binary && type % 100 == 0;
}

// For a model file that cannot be read or decoded, and for links between entities that
// buildEntities cannot resolve.
Error modelError(const QString &why)
{
    return Error{platform::ErrorDomain::Platform,
                 TVKOldTamselStore::kMalformedModelError,
                 QStringLiteral("The model is not one that can be read (%1).").arg(why),
                 {}};
}

// For failures met in the database or while copying it, and for a fetch of an entity the model
// does not have.
Error storeError(const QString &why)
{
    return Error{platform::ErrorDomain::Platform,
                 TVKOldTamselStore::kStoreError,
                 QStringLiteral("The store cannot be read (%1).").arg(why),
                 {}};
}

// Serves for table names as well as columns: an entity or property called "title" is looked for as
// "ZTITLE".
QString columnNameOf(const QString &propertyName)
{
    return u'Z' + propertyName.toUpper();
}

// Identifiers cannot be bound as parameters, so names taken from the schema go into the query text
// through here. A quote inside the name is doubled: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Opens the private copy of the store for writing and reads its schema, which makes SQLite roll
// back a transaction that a rollback journal beside it left unfinished (a read-only connection
// refuses such a file) and fold a write-ahead log into it. Nothing is created: a missing copy
// fails. False, with SQLite's message in `why`, when SQLite refuses the file.
bool settleCopy(const QString &copy, QString *why)
{
    // The handle never leaves this function, so the connection can do without SQLite's mutexes.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // Opening alone does not look at the file's contents; the first statement does. A file
        // that is no database therefore passes the open above and fails here.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
    // SQLite usually hands back a handle even when opening fails, so it is closed on both paths,
    // and closing null does nothing. The message has to be copied out before this, as it belongs
    // to the handle. Closing the last connection is also what folds a write-ahead log into the
    // file.
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

// SQLite ignores case in identifiers for ASCII letters only, and this follows it: "zName" becomes
// "ZNAME", while "é" stays as it is. QString::toUpper would change that letter too and could match
// names SQLite holds to be different.
QString upperAscii(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - 32);
        }
    }
    return upper;
}

} // namespace

// --- The model -------------------------------------------------------------------------------

std::optional<std::vector<TVKOldTamselStore::ModelEntity>>
TVKOldTamselStore::modelFromData(const QByteArray &model, Error *error)
{
    // The decoded tree is checked level by level (root, entities, properties) and copied into
    // plain ModelEntity values. The first thing that does not fit ends the reading, so a model is
    // taken whole or not at all. Links to other entities are kept as names here; buildEntities
    // resolves them once every entity is known.
    const QSet<QString> classes{
        QStringLiteral("NSManagedObjectModel"), QStringLiteral("NSEntityDescription"),
        QStringLiteral("NSAttributeDescription"), QStringLiteral("NSRelationshipDescription")};
    const std::optional<QVariant> root
        = platform::KeyedArchive::unarchivedRootObject(model, classes, error);
    if (!root) {
        return std::nullopt;
    }
    // Returns std::nullopt so that each check below can set the error and leave in one statement.
    const auto refuse = [error](const QString &why) {
        platform::setError(error, modelError(why));
        return std::nullopt;
    };
    const auto modelObject = archivedObject(*root);
    // The stored type is tested before each conversion because QVariant converts silently:
    // toLongLong would accept the string "700" as a number, and a value that cannot be converted
    // comes out empty rather than as an error.
    if (!modelObject || modelObject->className != u"NSManagedObjectModel"
        || modelObject->value(QStringLiteral("entities")).typeId() != QMetaType::QVariantList) {
        return refuse(QStringLiteral("the root: expected an \"NSManagedObjectModel\" with an "
                                     "array of \"entities\""));
    }
    const QVariantList entityValues = modelObject->value(QStringLiteral("entities")).toList();
    // Checked before the loop, so an oversized model costs no decoding of its entities.
    if (entityValues.size() > kMaximumEntities) {
        return refuse(QStringLiteral("more than %1 entities").arg(kMaximumEntities));
    }
    std::vector<ModelEntity> entities;
    QSet<QString> names;
    qsizetype propertyCount = 0;
    for (qsizetype i = 0; i < entityValues.size(); ++i) {
        const QString where = QStringLiteral("entity %1").arg(i);
        const auto entity = archivedObject(entityValues.at(i));
        if (!entity || entity->className != u"NSEntityDescription") {
            return refuse(where + u": expected an \"NSEntityDescription\"");
        }
        ModelEntity result;
        const QVariant name = entity->value(QStringLiteral("name"));
        const QVariant superentity = entity->value(QStringLiteral("superentity"));
        const QVariant properties = entity->value(QStringLiteral("properties"));
        // Names must be unique because buildEntities finds entities by name: a second entity of
        // the same name would take the first one's place in that table.
        if (name.typeId() != QMetaType::QString || name.toString().isEmpty()
            || names.contains(name.toString())) {
            return refuse(where + u": expected a name of its own");
        }
        // An invalid value means nil or an absent key, and marks an entity without a parent. Its
        // toString below is empty, which is how buildEntities recognises such an entity.
        if (superentity.isValid() && superentity.typeId() != QMetaType::QString) {
            return refuse(where + u": expected the superentity's name or nil");
        }
        if (properties.typeId() != QMetaType::QVariantList) {
            return refuse(where + u": expected an array of properties");
        }
        result.name = name.toString();
        result.superentity = superentity.toString();
        names.insert(result.name);
        QSet<QString> propertyNames;
        const QVariantList propertyValues = properties.toList();
        // The sum runs across entities: with 6000 properties in one entity and 5000 in the next,
        // the second is refused before its properties are walked.
        propertyCount += propertyValues.size();
        if (propertyCount > kMaximumProperties) {
            return refuse(QStringLiteral("more than %1 properties").arg(kMaximumProperties));
        }
        for (qsizetype p = 0; p < propertyValues.size(); ++p) {
            const QString propertyWhere
                = where + u" (\"" + result.name + QStringLiteral("\") property %1").arg(p);
            const auto property = archivedObject(propertyValues.at(p));
            if (!property) {
                return refuse(propertyWhere + u": expected a property description");
            }
            ModelProperty description;
            const QVariant propertyName = property->value(QStringLiteral("name"));
            // Only clashes inside one entity are found here. A name that repeats an inherited one
            // shows up in buildEntities, when the ancestors are known.
            if (propertyName.typeId() != QMetaType::QString || propertyName.toString().isEmpty()
                || propertyNames.contains(propertyName.toString())) {
                return refuse(propertyWhere + u": expected a name of its own");
            }
            description.name = propertyName.toString();
            propertyNames.insert(description.name);
            if (property->className == u"NSAttributeDescription") {
                const QVariant type = property->value(QStringLiteral("attributeType"));
                if (type.typeId() != QMetaType::LongLong
                    || !isKnownAttributeType(type.toLongLong())) {
                    return refuse(propertyWhere + u": expected a known \"attributeType\"");
                }
                description.kind = ModelProperty::Kind::Attribute;
                description.attributeType = type.toLongLong();
            } else if (property->className == u"NSRelationshipDescription") {
                const QVariant destination = property->value(QStringLiteral("destinationEntity"));
                const QVariant inverse = property->value(QStringLiteral("inverseName"));
                const QVariant toMany = property->value(QStringLiteral("toMany"));
                // All three are required, so a relationship without an inverse is refused. The
                // inverse is needed later: loadToMany reads a to-many relationship through its
                // inverse's column or through a join table named after both sides.
                if (destination.typeId() != QMetaType::QString
                    || inverse.typeId() != QMetaType::QString
                    || toMany.typeId() != QMetaType::Bool) {
                    return refuse(propertyWhere
                                  + u": expected \"destinationEntity\", \"inverseName\" and "
                                    u"\"toMany\"");
                }
                description.kind
                    = toMany.toBool() ? ModelProperty::Kind::ToMany : ModelProperty::Kind::ToOne;
                description.destinationEntity = destination.toString();
                description.inverseName = inverse.toString();
            } else {
                return refuse(propertyWhere + u": expected an attribute or a relationship");
            }
            result.properties.push_back(std::move(description));
        }
        entities.push_back(std::move(result));
    }
    return entities;
}

// --- The store -------------------------------------------------------------------------------

struct TVKOldTamselObject::Entity
{
    // A property of the model with its names resolved to pointers. There is one per declaration:
    // sub-entities share their ancestor's object, so a slot set once holds for all of them.
    struct Property
    {
        // Points into Impl::model, which must not grow or be replaced once buildEntities has run.
        const TVKOldTamselStore::ModelProperty *description = nullptr;
        const Entity *declaring = nullptr;
        const Entity *destination = nullptr;
        // Set for relationships of both kinds and null for attributes. The same goes for the
        // destination.
        const Property *inverse = nullptr;
        int slot = -1; // attributes and to-one relationships: the value's place in the row
    };

    QString name;
    // The number by which rows name their entity in "Z_ENT". It stays -1 when the store's
    // "Z_PRIMARYKEY" table does not list the entity, which then has no rows.
    qint64 number = -1;
    const Entity *superentity = nullptr;
    // The topmost ancestor, or the entity itself when it has no parent. A whole tree of entities
    // shares the table of its root, so this is the key to Impl::tables.
    const Entity *root = nullptr;
    // Own and inherited.
    QHash<QString, const Property *> properties;
    // Its own number and those of all its sub-entities.
    QSet<qint64> family;
};

using Entity = TVKOldTamselObject::Entity;
using Property = Entity::Property;

// Holds everything the store reads. Entities, properties, tables and objects point at one another,
// so each is kept where it does not move: behind a unique_ptr, in a map node or in a deque that
// only grows at its end. Changing one of these containers to a vector or a QHash of values would
// leave dangling pointers.
struct TVKOldTamselStore::Impl
{
    // One table in memory. The values of all rows lie in a single array, a fixed number per row:
    // with 3 columns, slot 1 of the third object is at 2 * 3 + 1 = 7.
    struct Table
    {
        QString name; // as in the schema
        QStringList columns; // the selected columns after "Z_PK" and "Z_ENT", as in the schema
        QHash<QString, int> slotByColumn; // upper-case column name -> slot
        // A deque keeps its elements in place when it grows at the end, which matters because
        // memberships and the results of fetch point to them.
        std::deque<TVKOldTamselObject> objects; // in key order
        std::vector<QVariant> values; // the objects' values, slot by slot, in their order
        bool loaded = false;

        // The object of key `key`, or null.
        const TVKOldTamselObject *find(qint64 key) const
        {
            // Most stores number their rows 1, 2, 3...
            if (key >= 1 && key <= qint64(objects.size())
                && objects[size_t(key - 1)].primaryKey() == key) {
                return &objects[size_t(key - 1)];
            }
            // Reached when the keys have gaps. With keys 1, 2 and 5, key 5 is beyond the size of 3
            // and is found by this search; for key 3 the guess above hits the object of key 5, and
            // the search ends there as well, so the answer is null. It relies on the objects being
            // in ascending key order.
            const auto found = std::lower_bound(
                objects.cbegin(), objects.cend(), key,
                [](const TVKOldTamselObject &object, qint64 k) { return object.primaryKey() < k; });
            return found != objects.cend() && found->primaryKey() == key ? &*found : nullptr;
        }
    };

    // Copied into each object as it is loaded. The constructor sets it, so no table may be loaded
    // before the store exists.
    const TVKOldTamselStore *owner = nullptr;
    std::vector<ModelEntity> model;
    std::unique_ptr<TVKSQLiteFile> file;
    std::vector<std::unique_ptr<Entity>> entities;
    QHash<QString, Entity *> entitiesByName;
    std::vector<std::unique_ptr<Property>> properties;
    // Keyed by root entity. Objects keep the address of their table's value array, which stays the
    // same because a std::map does not move its entries.
    std::map<const Entity *, Table> tables;
    // One owner's member of a to-many relationship.
    struct Membership
    {
        qint64 owner; // the owner's key
        qint64 memberKey; // the member's key, kept here for the sorting
        const TVKOldTamselObject *member;
    };
    // Per relationship, every membership by owner key and then member key: one array, not one
    // per owner (a library's items each belong to a list). A node-based map: loading one side
    // of a relationship holds on to its array while it adds the other side's, and a QHash moves
    // its values when it grows.
    std::unordered_map<const Property *, std::vector<Membership>> toMany;
    static void sortMemberships(std::vector<Membership> *memberships);
    // The relationships read to the end. An entry in toMany is no proof of that, as it is created
    // before its rows are read.
    QSet<const Property *> loadedToMany;

    bool buildEntities(Error *error);
    bool readEntityNumbers(Error *error);
    std::optional<QString> schemaTable(const QString &expected, Error *error);
    std::optional<QStringList> schemaColumns(const QString &table, Error *error);
    bool loadTable(const Entity *root, Error *error);
    bool loadToMany(const Property *property, Error *error);
    // Runs `query` with the bound text `parameters`, calling `row` per result row.
    bool select(const QString &query, const QStringList &parameters,
                const std::function<bool(sqlite3_stmt *)> &row, Error *error);
};

TVKOldTamselStore::TVKOldTamselStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
    // The objects reach their relationships through this pointer, so they must not outlive the
    // store.
    m_impl->owner = this;
}
TVKOldTamselStore::~TVKOldTamselStore() = default;

// Turns the names of the model into pointers in passes, each needing the one before: entities,
// superentities, roots, declared properties, inherited properties, inverses. It adds to the
// containers without clearing them, so it is to run once per Impl.
bool TVKOldTamselStore::Impl::buildEntities(Error *error)
{
    // All entities are made before any link is followed, since an entity may come before its
    // parent in the model. From here on entities[i] belongs to model[i].
    for (const ModelEntity &description : model) {
        auto entity = std::make_unique<Entity>();
        entity->name = description.name;
        entitiesByName.insert(entity->name, entity.get());
        entities.push_back(std::move(entity));
    }
    for (size_t i = 0; i < model.size(); ++i) {
        Entity *entity = entities[i].get();
        if (!model[i].superentity.isEmpty()) {
            entity->superentity = entitiesByName.value(model[i].superentity);
            if (!entity->superentity) {
                platform::setError(error,
                                   modelError(u"entity \"" + entity->name
                                              + u"\": its superentity is not in the model"));
                return false;
            }
        }
    }
    // Roots, refusing a chain of superentities that comes back to itself.
    for (const auto &entity : entities) {
        const Entity *root = entity.get();
        qsizetype steps = 0;
        while (root->superentity) {
            root = root->superentity;
            // A legal chain is shorter than the number of entities: with 3 of them it takes at
            // most 2 steps, so a fourth step proves a cycle. The loops over ancestors further down
            // have no such guard and would not end without this check.
            if (++steps > qsizetype(entities.size())) {
                platform::setError(error,
                                   modelError(u"entity \"" + entity->name
                                              + u"\": its superentities form a cycle"));
                return false;
            }
        }
        entity->root = root;
    }
    // Properties, ancestors' first, so that a sub-entity declaring one again is found.
    for (size_t i = 0; i < model.size(); ++i) {
        for (const ModelProperty &description : model[i].properties) {
            auto property = std::make_unique<Property>();
            property->description = &description;
            property->declaring = entities[i].get();
            // The inverse cannot be resolved yet, because it may be inherited by the destination
            // and the inherited properties are filled in below.
            if (description.kind != ModelProperty::Kind::Attribute) {
                property->destination = entitiesByName.value(description.destinationEntity);
                if (!property->destination) {
                    platform::setError(error,
                                       modelError(u"relationship \"" + description.name
                                                  + u"\" of \"" + entities[i]->name
                                                  + u"\": no destination entity"));
                    return false;
                }
            }
            properties.push_back(std::move(property));
        }
    }
    for (const auto &entity : entities) {
        // The walk starts at the entity itself and goes up to its root, adding what each level
        // declares. A name met a second time on the way is refused, so a sub-entity cannot
        // redeclare an inherited property.
        for (const Entity *ancestor = entity.get(); ancestor; ancestor = ancestor->superentity) {
            for (const auto &property : properties) {
                if (property->declaring != ancestor) {
                    continue;
                }
                const QString &name = property->description->name;
                if (entity->properties.contains(name)) {
                    platform::setError(error,
                                       modelError(u"entity \"" + entity->name + u"\" declares \""
                                                  + name + u"\" twice"));
                    return false;
                }
                // The pointer is shared, not a copy, which is why loadTable sets a slot only
                // through the declaring entity.
                entity->properties.insert(name, property.get());
            }
        }
    }
    for (const auto &property : properties) {
        if (!property->destination) {
            continue;
        }
        // Looked up among the destination's own and inherited properties, so an inverse declared
        // by an ancestor of the destination is found.
        const Property *inverse
            = property->destination->properties.value(property->description->inverseName);
        // Only the roots are compared: the inverse may lead to a parent or a sibling of the
        // declaring entity, as all of them share one table. Its destination is not null here,
        // since the pass over the declared properties refused relationships without one.
        if (!inverse || inverse->description->kind == ModelProperty::Kind::Attribute
            || inverse->destination->root != property->declaring->root) {
            platform::setError(error,
                               modelError(u"relationship \"" + property->description->name
                                          + u"\" of \"" + property->declaring->name
                                          + u"\": its inverse is not in the model"));
            return false;
        }
        property->inverse = inverse;
    }
    return true;
}

// Steps through the result row by row. When `row` returns false the reading stops and this returns
// false without setting an error, so a callback that refuses a row has to leave its reason with
// the caller, as loadTable does with `failure`.
bool TVKOldTamselStore::Impl::select(const QString &query, const QStringList &parameters,
                                     const std::function<bool(sqlite3_stmt *)> &row, Error *error)
{
    sqlite3_stmt *ps = nullptr;
    if (!file->isOpen() || !file->prepareQuery(query, &ps)) {
        platform::setError(error, storeError(u"unable to prepare \"" + query + u'"'));
        return false;
    }
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        // SQLite counts parameters from 1, so the first of the list is ?1.
        if (!file->bindString(parameters.at(i), int(i) + 1, ps)) {
            platform::setError(error, storeError(QStringLiteral("unable to bind a value")));
            return false;
        }
    }
    bool gotResults = false;
    do {
        if (!file->executeNext(nullptr, &gotResults, nullptr, ps)) {
            platform::setError(error, storeError(u"unable to read \"" + query + u'"'));
            return false;
        }
        if (gotResults && !row(ps)) {
            // The statement is still in the middle of its result here and has to be released
            // before leaving.
            file->finalizePreparedStatement(ps);
            return false;
        }
    } while (gotResults);
    file->finalizePreparedStatement(ps);
    return true;
}

// Finds a table whatever the case of its name and returns the name as the schema spells it:
// "ZITEM" also finds "zItem". Anything but exactly one match is an error.
std::optional<QString> TVKOldTamselStore::Impl::schemaTable(const QString &expected, Error *error)
{
    QString found;
    int count = 0;
    const bool read = select(
        QStringLiteral("select name from sqlite_master where type = 'table' and upper(name) = "
                       "upper(?1);"),
        {expected},
        [&](sqlite3_stmt *ps) {
            found = file->stringFromColumn(0, ps);
            ++count;
            return true;
        },
        error);
    if (!read) {
        return std::nullopt;
    }
    if (count != 1) {
        platform::setError(error, storeError(u"the store has no table \"" + expected + u'"'));
        return std::nullopt;
    }
    return found;
}

std::optional<QStringList> TVKOldTamselStore::Impl::schemaColumns(const QString &table,
                                                                  Error *error)
{
    QStringList columns;
    if (!select(
            QStringLiteral("select name from pragma_table_info(?1);"), {table},
            [&](sqlite3_stmt *ps) {
                columns.append(file->stringFromColumn(0, ps));
                return true;
            },
            error)) {
        return std::nullopt;
    }
    return columns;
}

// Gives each entity its number from "Z_PRIMARYKEY" and then builds the families, by which rows are
// later sorted into entities. Must run before any table is loaded.
bool TVKOldTamselStore::Impl::readEntityNumbers(Error *error)
{
    const std::optional<QString> table = schemaTable(QStringLiteral("Z_PRIMARYKEY"), error);
    if (!table) {
        return false;
    }
    const std::optional<QStringList> columns = schemaColumns(*table, error);
    if (!columns) {
        return false;
    }
    QString entColumn;
    QString nameColumn;
    // The columns are matched without regard to case, but the spelling of the schema is kept for
    // the query.
    for (const QString &column : *columns) {
        if (upperAscii(column) == u"Z_ENT") {
            entColumn = column;
        } else if (upperAscii(column) == u"Z_NAME") {
            nameColumn = column;
        }
    }
    if (entColumn.isEmpty() || nameColumn.isEmpty()) {
        platform::setError(
            error, storeError(u"table \"" + *table + u"\" has no column \"Z_ENT\" or \"Z_NAME\""));
        return false;
    }
    QSet<qint64> numbers;
    bool duplicate = false;
    if (!select(
            u"select " + quoted(entColumn) + u", " + quoted(nameColumn) + u" from " + quoted(*table)
                + u';',
            {},
            [&](sqlite3_stmt *ps) {
                const std::optional<qint64> number = file->integerFromColumn(0, ps);
                Entity *entity = entitiesByName.value(file->stringFromColumn(1, ps));
                // Rows without a number, or naming an entity the model lacks, are passed over and
                // do not count as duplicates.
                if (number && entity) {
                    // Catches both ways of being given twice: rows (1, "A") and (1, "B") repeat a
                    // number, while (1, "A") and (2, "A") repeat an entity, whose number is no
                    // longer negative at the second row.
                    duplicate = duplicate || numbers.contains(*number) || entity->number >= 0;
                    numbers.insert(*number);
                    entity->number = *number;
                }
                return true;
            },
            error)) {
        return false;
    }
    if (duplicate) {
        platform::setError(error, storeError(QStringLiteral("an entity number is given twice")));
        return false;
    }
    for (const auto &entity : entities) {
        for (const Entity *ancestor = entity.get(); ancestor; ancestor = ancestor->superentity) {
            if (entity->number >= 0) {
                // Each number goes to the entity and all its ancestors: if B (2) is a child of A
                // (1), the family of A is {1, 2} and that of B is {2}. The cast is allowed because
                // the entities themselves are not const, only the pointers between them.
                const_cast<Entity *>(ancestor)->family.insert(entity->number);
            }
        }
    }
    return true;
}

// Reads the one table that holds a root and all its sub-entities, every row at once. First each
// property is given a slot, then the rows are read into objects. The table counts as loaded only
// at the very end, and a loaded table is not read again, so pointers to its objects keep their
// meaning.
bool TVKOldTamselStore::Impl::loadTable(const Entity *root, Error *error)
{
    Table &table = tables[root];
    if (table.loaded) {
        return true;
    }
    // A read that failed part of the way leaves its columns, slots and first rows behind; the
    // next fetch that needs this table (a sibling entity, a relationship) starts from nothing,
    // or it would find columns without their types and rows it has already read.
    table = Table{};
    const std::optional<QString> name = schemaTable(columnNameOf(root->name), error);
    if (!name) {
        return false;
    }
    const std::optional<QStringList> schema = schemaColumns(*name, error);
    if (!schema) {
        return false;
    }
    // From upper-case name to the spelling in the schema, so that columns are found regardless of
    // case but queried by their real name.
    QHash<QString, QString> schemaByUpper;
    for (const QString &column : *schema) {
        schemaByUpper.insert(upperAscii(column), column);
    }
    const auto column
        = [&](const QString &expected, const QString &what) -> std::optional<QString> {
        const QString found = schemaByUpper.value(upperAscii(expected));
        if (found.isEmpty()) {
            platform::setError(error,
                               storeError(u"table \"" + *name + u"\" has no column \"" + expected
                                          + u"\" for " + what));
            return std::nullopt;
        }
        return found;
    };
    const std::optional<QString> pk = column(QStringLiteral("Z_PK"), QStringLiteral("the key"));
    const std::optional<QString> ent
        = column(QStringLiteral("Z_ENT"), QStringLiteral("the entity number"));
    if (!pk || !ent) {
        return false;
    }
    table.name = *name;
    // Runs parallel to the table's columns and is needed only while the rows are turned into
    // values.
    std::vector<qint64> types; // per slot: the attribute type, 0 for a to-one relationship
    for (const auto &entity : entities) {
        if (entity->root != root) {
            continue;
        }
        for (const Property *property : std::as_const(entity->properties)) {
            const ModelProperty &description = *property->description;
            // A to-many relationship has no column in this table. Inherited properties are skipped
            // because their declaring entity has the same root and gets its own turn in this loop.
            if (description.kind == ModelProperty::Kind::ToMany
                || property->declaring != entity.get()) {
                continue;
            }
            const QString expected = columnNameOf(description.name);
            const std::optional<QString> found = column(
                expected,
                u"property \"" + description.name + u"\" of entity \"" + entity->name + u'"');
            if (!found) {
                return false;
            }
            const QString key = upperAscii(*found);
            // Sibling entities may each declare a property of the same name, and these share one
            // column. If two children both have "title", "ZTITLE" is selected once and both
            // properties get its slot; the type noted is that of the property met first.
            if (!table.slotByColumn.contains(key)) {
                table.slotByColumn.insert(key, int(table.columns.size()));
                table.columns.append(*found);
                types.push_back(description.kind == ModelProperty::Kind::Attribute
                                    ? description.attributeType
                                    : 0);
            }
            const_cast<Property *>(property)->slot = table.slotByColumn.value(key);
        }
    }
    // The key and the entity number always come first, so the value of slot s is in result column
    // s + 2.
    QStringList selected{quoted(*pk), quoted(*ent)};
    for (const QString &name : std::as_const(table.columns)) {
        selected.append(quoted(name));
    }
    // Holds only the entities of this tree, so a row carrying the number of an unrelated entity is
    // refused below.
    QHash<qint64, const Entity *> byNumber;
    for (const auto &entity : entities) {
        if (entity->root == root && entity->number >= 0) {
            byNumber.insert(entity->number, entity.get());
        }
    }
    const int slotCount = int(table.columns.size());
    // Set by the callback when it refuses a row, since select reports no error of its own in that
    // case.
    QString failure;
    // The order by key is needed beyond the check for duplicates: Table::find searches the objects
    // by halves and would miss rows in any other order.
    const bool read = select(
        u"select " + selected.join(u", ") + u" from " + quoted(*name) + u" order by " + quoted(*pk)
            + u';',
        {},
        [&](sqlite3_stmt *ps) {
            const std::optional<qint64> primaryKey = file->integerFromColumn(0, ps);
            const std::optional<qint64> number = file->integerFromColumn(1, ps);
            const Entity *entity = number ? byNumber.value(*number) : nullptr;
            if (!primaryKey || !entity) {
                failure = u"a row of \"" + *name + u"\" has no key or an unknown entity number";
                return false;
            }
            // Read in key order: a key met twice comes twice in a row.
            if (!table.objects.empty() && table.objects.back().m_primaryKey >= *primaryKey) {
                failure = u"two rows of \"" + *name + u"\" have one key";
                return false;
            }
            TVKOldTamselObject &object = table.objects.emplace_back();
            object.m_entity = entity;
            object.m_store = owner;
            object.m_primaryKey = *primaryKey;
            object.m_tableValues = &table.values;
            // An index and not a pointer, because the value array moves as it grows with later
            // rows.
            object.m_firstValue = table.values.size();
            for (int slot = 0; slot < slotCount; ++slot) {
                const int columnIndex = slot + 2;
                QVariant value;
                // SQLite lets each row store any kind of value in a column, so the raw type of
                // this very value decides, and the model's type only refines it. A text in a Date
                // column stays a text.
                switch (file->rawDataType(columnIndex, ps)) {
                case TVKSQLiteFile::RawInteger: {
                    const qint64 integer = file->integerFromColumn(columnIndex, ps).value_or(0);
                    if (types[size_t(slot)] == Boolean) {
                        value = integer != 0;
                    } else if (types[size_t(slot)] == Date && integer > kEarliestDate
                               && integer < kLatestDate) {
                        // Whole seconds from the reference date: 86400 becomes 978393600 seconds
                        // from 1970, which is 2001-01-02 00:00:00 GMT.
                        value = QDateTime::fromSecsSinceEpoch(
                            integer + qint64(kReferenceDateOffset), Qt::UTC);
                    } else {
                        value = integer;
                    }
                    break;
                }
                case TVKSQLiteFile::RawDouble: {
                    const double real = file->doubleFromColumn(columnIndex, ps).value_or(0);
                    if (types[size_t(slot)] == Date && real > kEarliestDate && real < kLatestDate) {
                        // Goes through milliseconds to keep fractions: 0.5 becomes 978307200500.
                        // Anything finer than a millisecond is cut off.
                        value = QDateTime::fromMSecsSinceEpoch(
                            qint64((real + kReferenceDateOffset) * 1000.0), Qt::UTC);
                    } else {
                        value = real;
                    }
                    break;
                }
                case TVKSQLiteFile::RawText: {
                    bool notUtf8 = false;
                    QString text = file->stringFromColumn(columnIndex, ps, &notUtf8);
                    if (notUtf8) {
                        failure = u"column \"" + table.columns.at(slot) + u"\" of row "
                            + QString::number(*primaryKey) + u" holds text that is not UTF-8";
                        // Takes back the row begun above, so that objects and values still match.
                        // The values go first, because the object that knows where they start is
                        // gone after pop_back.
                        table.values.resize(object.m_firstValue);
                        table.objects.pop_back();
                        return false;
                    }
                    value = text;
                    break;
                }
                case TVKSQLiteFile::RawBlob:
                    value = file->dataResultFromColumn(columnIndex, ps);
                    if (!value.isValid()) {
                        // Keeps a blob that yields no data apart from a null column, whose value
                        // stays an invalid QVariant.
                        value = QByteArray();
                    }
                    break;
                default:
                    break;
                }
                // Pushed for null columns too. Leaving one out would shift the values of every
                // later slot and row.
                table.values.push_back(std::move(value));
            }
            object.m_valueCount = slotCount;
            return true;
        },
        error);
    // Looked at before `read`, because select returns false for a refused row as well, and then
    // this is the only place where its error is set.
    if (!failure.isEmpty()) {
        platform::setError(error, storeError(failure));
        return false;
    }
    if (!read) {
        return false;
    }
    table.loaded = true;
    return true;
}

// Fills the membership array of one relationship. If the inverse is to-one, the members' table
// already names the owners; otherwise a join table lists the pairs. Calling it again for a loaded
// relationship returns at once.
bool TVKOldTamselStore::Impl::loadToMany(const Property *property, Error *error)
{
    if (loadedToMany.contains(property)) {
        return true;
    }
    const Entity *ownerRoot = property->declaring->root;
    const Entity *memberRoot = property->destination->root;
    // Both tables come first: memberships point to objects, and the inverse has no slot until its
    // table has been loaded.
    if (!loadTable(ownerRoot, error) || !loadTable(memberRoot, error)) {
        return false;
    }
    const Property *inverse = property->inverse;
    auto &members = toMany[property];
    // What a read that failed part of the way added is not read twice.
    members.clear();
    const Table &owners = tables[ownerRoot];
    const Table &memberTable = tables[memberRoot];
    // Takes a pair only if both rows exist and the member belongs to the destination or one of its
    // sub-entities. Nulls and keys without a row are dropped in silence, so a dangling reference
    // does not make the store unreadable.
    const auto add = [&](std::optional<qint64> owner, std::optional<qint64> member) {
        const TVKOldTamselObject *memberObject = member ? memberTable.find(*member) : nullptr;
        if (owner && memberObject && owners.find(*owner)
            && property->destination->family.contains(memberObject->m_entity->number)) {
            members.push_back({*owner, memberObject->m_primaryKey, memberObject});
        }
    };
    if (inverse->description->kind == ModelProperty::Kind::ToOne) {
        // The members name their owner in the inverse's column.
        const QString column = memberTable.columns.value(inverse->slot);
        if (inverse->slot < 0 || column.isEmpty()) {
            platform::setError(error,
                               storeError(u"no column for \"" + inverse->description->name + u'"'));
            return false;
        }
        const QString pk = QStringLiteral("Z_PK");
        // Each row gives owner, then member: a member of key 7 whose column holds 3 is recorded as
        // member 7 of owner 3. The rows arrive by member key and not by owner, so the array still
        // needs sorting at the end.
        if (!select(
                u"select " + quoted(column) + u", " + pk + u" from " + quoted(memberTable.name)
                    + u" where " + quoted(column) + u" is not null order by " + pk + u';',
                {},
                [&](sqlite3_stmt *ps) {
                    add(file->integerFromColumn(0, ps), file->integerFromColumn(1, ps));
                    return true;
                },
                error)) {
            return false;
        }
    } else {
        // Both sides to-many: a join table named after the side that sorts first.
        const auto sideKey = [](const Property *side) {
            // Compared by entity name first and property name second. Between "tags" of "Item" and
            // "items" of "Tag", the side of "Item" comes first and names the table.
            return std::make_pair(side->declaring->name, side->description->name);
        };
        const Property *first = sideKey(property) <= sideKey(inverse) ? property : inverse;
        // Makes the join table's name as well as its column names. For the property "tags"
        // declared by the entity of number 2 it gives "Z_2TAGS". The number is that of the
        // declaring entity, even when a sub-entity is being fetched.
        const auto columnOf = [](const Property *side) -> QString {
            return u"Z_" + QString::number(side->declaring->number)
                + side->description->name.toUpper();
        };
        const std::optional<QString> joinTable = schemaTable(columnOf(first), error);
        if (!joinTable) {
            return false;
        }
        const std::optional<QStringList> schema = schemaColumns(*joinTable, error);
        if (!schema) {
            return false;
        }
        QString ownerColumn;
        QString memberColumn;
        for (const QString &column : *schema) {
            if (upperAscii(column) == upperAscii(columnOf(property))) {
                ownerColumn = column;
            } else if (upperAscii(column) == upperAscii(columnOf(inverse))) {
                memberColumn = column;
            }
        }
        if (ownerColumn.isEmpty() || memberColumn.isEmpty()) {
            platform::setError(error,
                               storeError(u"table \"" + *joinTable + u"\" has no column \""
                                          + columnOf(property) + u"\" or \"" + columnOf(inverse)
                                          + u'"'));
            return false;
        }
        // One pass fills the inverse too, as its members are the same rows read the other way.
        const bool both = inverse != property && !loadedToMany.contains(inverse);
        auto &inverseMembers = toMany[inverse];
        if (both) {
            inverseMembers.clear();
        }
        // The mirror of `add`, with the roles exchanged: a row (4, 9) puts 9 among the members of
        // 4 there, and 4 among the members of 9 here. The family tested is therefore that of the
        // inverse's destination.
        const auto addInverse = [&](std::optional<qint64> owner, std::optional<qint64> member) {
            const TVKOldTamselObject *ownerObject = owner ? owners.find(*owner) : nullptr;
            if (member && ownerObject && memberTable.find(*member)
                && inverse->destination->family.contains(ownerObject->m_entity->number)) {
                inverseMembers.push_back({*member, ownerObject->m_primaryKey, ownerObject});
            }
        };
        if (!select(
                u"select " + quoted(ownerColumn) + u", " + quoted(memberColumn) + u" from "
                    + quoted(*joinTable) + u';',
                {},
                [&](sqlite3_stmt *ps) {
                    const std::optional<qint64> owner = file->integerFromColumn(0, ps);
                    const std::optional<qint64> member = file->integerFromColumn(1, ps);
                    add(owner, member);
                    if (both) {
                        addInverse(owner, member);
                    }
                    return true;
                },
                error)) {
            return false;
        }
        if (both) {
            // Sorted and marked only after every row has been read. After a failure the mark is
            // missing, and the next attempt clears the array and starts over.
            sortMemberships(&inverseMembers);
            loadedToMany.insert(inverse);
        }
    }
    // Needed by setForKey, which finds an owner's members by binary search.
    sortMemberships(&members);
    loadedToMany.insert(property);
    return true;
}

void TVKOldTamselStore::Impl::sortMemberships(std::vector<Membership> *memberships)
{
    // Stable: a pair listed twice stays twice. Rows read in key order are sorted already.
    const auto before = [](const Membership &a, const Membership &b) {
        // Owner first, member second: (1, 9) comes before (2, 3), which comes before (2, 5). This
        // keeps the members of one owner side by side.
        return a.owner < b.owner || (a.owner == b.owner && a.memberKey < b.memberKey);
    };
    if (!std::is_sorted(memberships->begin(), memberships->end(), before)) {
        std::stable_sort(memberships->begin(), memberships->end(), before);
    }
}

// Reads the model before touching the database, so an unusable model costs no copying. Any failure
// returns null with the error set, and what was built so far is released with the Impl.
std::unique_ptr<TVKOldTamselStore> TVKOldTamselStore::open(const QString &modelFileUrl,
                                                           const QString &dataFileUrl,
                                                           const QString &privateFolder,
                                                           Error *error)
{
    QFile modelFile(modelFileUrl);
    if (!modelFile.open(QIODevice::ReadOnly)) {
        platform::setError(
            error, modelError(u"unable to read " + modelFileUrl + u": " + modelFile.errorString()));
        return nullptr;
    }
    const QByteArray modelData = platform::readAtMost(modelFile, kMaximumModelSize);
    if (modelData.size() > kMaximumModelSize) {
        platform::setError(
            error, modelError(QStringLiteral("larger than %1 bytes").arg(kMaximumModelSize)));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    std::optional<std::vector<ModelEntity>> model = modelFromData(modelData, error);
    if (!model) {
        return nullptr;
    }
    // The model is moved to its final place before buildEntities runs, because the properties made
    // there point into it.
    impl->model = std::move(*model);
    if (!impl->buildEntities(error)) {
        return nullptr;
    }

    // SQLite plays a journal back into the file it opens: it works on a copy, read-write so that
    // it can, and the old folder is only ever read.
    const QString copy = QDir(privateFolder).filePath(QFileInfo(dataFileUrl).fileName());
    // The database itself has the empty suffix and must exist; the files SQLite keeps beside it
    // are copied only if present. They have to go along, as a write-ahead log can hold changes
    // that have not reached the database file yet.
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString source = dataFileUrl + suffix;
        if (!suffix.isEmpty() && !QFileInfo::exists(source)) {
            continue;
        }
        // copy_file without options fails when the target exists, so a copy left in the folder is
        // removed first.
        QFile::remove(copy + suffix);
        // The system's copy (in the kernel where it can), not a copy through a buffer.
        std::error_code copyError;
        // With an error code argument the function reports failure by its result instead of
        // throwing.
        if (!std::filesystem::copy_file(QFile::encodeName(source).toStdString(),
                                        QFile::encodeName(copy + suffix).toStdString(),
                                        copyError)) {
            platform::setError(error,
                               storeError(u"unable to copy " + source + u" to " + privateFolder));
            return nullptr;
        }
    }
    QString why;
    // Has to come before the copy is opened for reading below, which cannot finish an interrupted
    // transaction itself.
    if (!settleCopy(copy, &why)) {
        platform::setError(error, storeError(u"unable to open " + dataFileUrl + u": " + why));
        return nullptr;
    }
    impl->file
        = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(copy, QStringLiteral("Z_PRIMARYKEY"));
    if (!impl->file) {
        platform::setError(error,
                           storeError(u"unable to open " + dataFileUrl
                                      + u" as a database with a table \"Z_PRIMARYKEY\""));
        return nullptr;
    }
    // The copy is the run's own and only read: its pages are mapped rather than copied out of
    // the file one read at a time (an SQLite built without mapping ignores the pragma). A
    // statement that fails closes the handle, so the store cannot be read either.
    sqlite3_stmt *mapping = nullptr;
    if (!impl->file->prepareQuery(QStringLiteral("pragma mmap_size = 1073741824;"), &mapping)
        || !impl->file->executeNext(nullptr, nullptr, nullptr, mapping)) {
        platform::setError(error, storeError(u"unable to read " + dataFileUrl));
        return nullptr;
    }
    impl->file->finalizePreparedStatement(mapping);
    if (!impl->readEntityNumbers(error)) {
        return nullptr;
    }
    return std::unique_ptr<TVKOldTamselStore>(new TVKOldTamselStore(std::move(impl)));
}

std::optional<std::vector<const TVKOldTamselObject *>>
TVKOldTamselStore::fetch(const QString &entityName, Error *error)
{
    // Loads all that the returned objects can be asked for: the table of the entity's tree, then
    // each to-many relationship of the entity and its sub-entities. That is why setForKey can
    // answer from memory, without reading or failing.
    const Entity *entity = m_impl->entitiesByName.value(entityName);
    if (!entity) {
        platform::setError(error, storeError(u"the model has no entity \"" + entityName + u'"'));
        return std::nullopt;
    }
    if (!m_impl->loadTable(entity->root, error)) {
        return std::nullopt;
    }
    for (const auto &candidate : m_impl->entities) {
        // An entity without a number is in no family, so its relationships are not loaded; it has
        // no rows that could use them.
        if (!entity->family.contains(candidate->number)) {
            continue;
        }
        // Inherited relationships come up once for each sub-entity, but loadToMany does the work
        // only the first time.
        for (const Property *property : std::as_const(candidate->properties)) {
            if (property->description->kind == ModelProperty::Kind::ToMany
                && !m_impl->loadToMany(property, error)) {
                return std::nullopt;
            }
        }
    }
    std::vector<const TVKOldTamselObject *> objects;
    for (const TVKOldTamselObject &object : m_impl->tables[entity->root].objects) {
        // The table mixes all entities of the tree, so the rows of parents and siblings are left
        // out here. The result keeps the order of the keys.
        if (entity->family.contains(object.m_entity->number)) {
            objects.push_back(&object);
        }
    }
    return objects;
}

// --- Objects ---------------------------------------------------------------------------------

const QString &TVKOldTamselObject::entityName() const
{
    return m_entity->name;
}

bool TVKOldTamselObject::respondsTo(const QString &key) const
{
    // True for relationships and inherited properties as well, not just for attributes that
    // valueForKey can return.
    return m_entity->properties.contains(key);
}

// An invalid QVariant can mean an unknown key, a relationship or a null in the store. Callers that
// must tell an unknown key from a null ask respondsTo.
QVariant TVKOldTamselObject::valueForKey(const QString &key) const
{
    const Property *property = m_entity->properties.value(key);
    if (!property
        || property->description->kind != TVKOldTamselStore::ModelProperty::Kind::Attribute) {
        return {};
    }
    return valueInSlot(property->slot);
}

// Remembers the answer for the entity seen last, so going through many objects of one entity looks
// the name up in the hash only once. Keeping the slot is sound because loadTable assigns all slots
// of a tree before it creates the first object.
void TVKOldTamselObject::Key::lookUp(const TVKOldTamselObject &object) const
{
    if (object.m_entity == m_entity) {
        return;
    }
    m_entity = object.m_entity;
    const Property *property = m_entity->properties.value(m_name);
    m_declared = property != nullptr;
    // A relationship counts as declared but has no value to return, so it gets -1 just like an
    // unknown name.
    m_slot = property
            && property->description->kind == TVKOldTamselStore::ModelProperty::Kind::Attribute
        ? property->slot
        : -1;
}

bool TVKOldTamselObject::Key::isDeclaredBy(const TVKOldTamselObject &object) const
{
    lookUp(object);
    return m_declared;
}

QVariant TVKOldTamselObject::Key::valueOf(const TVKOldTamselObject &object) const
{
    lookUp(object);
    return object.valueInSlot(m_slot);
}

std::optional<std::vector<const TVKOldTamselObject *>>
TVKOldTamselObject::setForKey(const QString &key) const
{
    // Nothing is returned when the entity has no to-many relationship of this name, while an empty
    // vector means that the relationship exists and no members are recorded for this object.
    const Property *property = m_entity->properties.value(key);
    if (!property || property->description->kind != TVKOldTamselStore::ModelProperty::Kind::ToMany
        || !m_store) {
        return std::nullopt;
    }
    using Membership = TVKOldTamselStore::Impl::Membership;
    const auto found = m_store->m_impl->toMany.find(property);
    std::vector<const TVKOldTamselObject *> members;
    // The relationship has not been read, which happens for an object reached as a member of
    // another one before its own entity was fetched. It then appears without members.
    if (found == m_store->m_impl->toMany.cend()) {
        return members;
    }
    // The comparison looks at the owner alone, so the 0 and the null in the probe do not matter.
    // For owner 2 in (1, 9), (2, 3), (2, 5) the range is the last two entries. The members
    // therefore come in the order of their keys, and a pair listed twice gives its member twice.
    const auto [first, last] = std::equal_range(
        found->second.cbegin(), found->second.cend(), Membership{m_primaryKey, 0, nullptr},
        [](const Membership &a, const Membership &b) { return a.owner < b.owner; });
    members.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it) {
        members.push_back(it->member);
    }
    return members;
}
