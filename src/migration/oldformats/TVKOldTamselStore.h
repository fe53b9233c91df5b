#pragma once

#include "platform/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class TVKSQLiteFile;
class TVKOldTamselStore;

// The previous version's data store: the compiled model "Model" (which entities there are, their
// sub-entities and properties) and the SQLite store "Data" laid out for it. Only reading: the
// store is opened on a copy of "Data" and its journal files in a private folder, so that nothing
// in the old data folder is ever opened for writing. The copy is first opened read-write, for
// SQLite to roll back a transaction that a rollback journal shows unfinished (or to fold in a
// write-ahead log), and then read through a read-only handle.
//
// What is documented and what is assumed here: the entities, their properties and the kinds of
// their values (what the migration reads of them), that "Model" is the compiled model and "Data"
// an SQLite store laid out for it, and that a fetch of an entity includes its sub-entities, are
// documented. The model's archived form and the store's tables and columns below are assumed
// here, after the layout that the previous version's storage framework is generally described to
// use; no store written by the previous version was at hand, and the reader has been checked
// against stores made up by the tests' writer only.
//
// "Model", a keyed archive (KeyedArchiveObjects.h), assumed here:
//
// | object                        | keys                                                         |
// |-------------------------------|--------------------------------------------------------------|
// | root "NSManagedObjectModel"   | "entities": array of entities                                |
// | "NSEntityDescription"         | "name" (non-empty string, unique), "superentity" (the name   |
// |                               | of another entity, or nil), "properties" (array)             |
// | "NSAttributeDescription"      | "name" (non-empty string), "attributeType": 100, 200, 300    |
// |                               | integers, 400 decimal, 500 double, 600 float, 700 string,    |
// |                               | 800 boolean, 900 date, 1000 binary data                      |
// | "NSRelationshipDescription"   | "name", "destinationEntity" (an entity's name), "toMany"     |
// |                               | (boolean), "inverseName" (the destination's relationship)    |
//
// "Data", SQLite, assumed here (names matched ignoring ASCII case; "Z" + NAME is "Z" and the name
// in upper case):
//
// | table or column               | holds                                                        |
// |-------------------------------|--------------------------------------------------------------|
// | "Z_PRIMARYKEY"                | "Z_ENT" (integer), "Z_NAME" (text): each entity's number      |
// | "Z" + ROOT                    | one table per entity without superentity: the rows of it and |
// |                               | of all its sub-entities; "Z_PK" (integer key), "Z_ENT"       |
// | "Z" + NAME (an attribute)     | in its root entity's table: integers and booleans as INTEGER,|
// |                               | decimal, double and float as REAL or INTEGER, strings as     |
// |                               | TEXT, dates as REAL seconds since 2001-01-01 00:00:00 GMT,   |
// |                               | data as BLOB; NULL for nil                                   |
// | "Z" + NAME (to-one)           | the destination's "Z_PK", or NULL                            |
// | to-many, inverse to-one       | the inverse's column in the destination's table              |
// | to-many, inverse to-many      | table "Z_" + n + NAME of the side whose (entity, name) sorts |
// |                               | first, n its entity's number; one column "Z_" + n + NAME per |
// |                               | side, holding the "Z_PK" of that side's object               |
//
// Values come as SQLite stored them: a value of another kind than its attribute's is handed on
// as it is (a string in a number column stays a string), so that the caller finds and names it.
// Whether an object has a property follows from the model (its entity or an ancestor declares
// it), not from the value being there. A property whose column or table is missing fails the
// fetch that needs it with an error naming both; tables and columns are only ever named in SQL
// as found in the file's schema, quoted, and every value is bound.
class TVKOldTamselObject
{
public:
    const QString &entityName() const;
    qint64 primaryKey() const { return m_primaryKey; }

    // Whether the object's entity (or one of its ancestors) declares the property `key`.
    bool respondsTo(const QString &key) const;
    // The value of attribute `key`: QString, qint64, double, bool, QDateTime or QByteArray; an
    // invalid QVariant for nil, for a relationship and for an undeclared key.
    QVariant valueForKey(const QString &key) const;
    // The members of to-many relationship `key` in primary-key order; nothing when `key` is no
    // to-many relationship of the object (an attribute is not a set).
    std::optional<std::vector<const TVKOldTamselObject *>> setForKey(const QString &key) const;

    // The store's description of an entity (TVKOldTamselStore.cpp).
    struct Entity;

    // A property name, looked up once for each entity of the objects it is asked about:
    // respondsTo and valueForKey for many objects of few entities.
    class Key
    {
    public:
        explicit Key(QString name) : m_name(std::move(name)) { }
        const QString &name() const { return m_name; }
        bool isDeclaredBy(const TVKOldTamselObject &object) const;
        QVariant valueOf(const TVKOldTamselObject &object) const;

    private:
        void lookUp(const TVKOldTamselObject &object) const;

        QString m_name;
        mutable const Entity *m_entity = nullptr;
        mutable bool m_declared = false;
        mutable int m_slot = -1; // the attribute's place among the values; -1 for none
    };

private:
    friend class TVKOldTamselStore;
    const Entity *m_entity = nullptr;
    const TVKOldTamselStore *m_store = nullptr;
    qint64 m_primaryKey = 0;
    // The values of the object's row, one per slot, in its table's one block of values: a
    // library's hundred thousand items then cost no allocation each for their rows.
    const std::vector<QVariant> *m_tableValues = nullptr;
    size_t m_firstValue = 0;
    qsizetype m_valueCount = 0;

    // The value in `slot`; nil for a slot that the row does not have.
    QVariant valueInSlot(qsizetype slot) const
    {
        return slot >= 0 && slot < m_valueCount ? (*m_tableValues)[m_firstValue + size_t(slot)]
                                                : QVariant();
    }
};

class TVKOldTamselStore
{
public:
    ~TVKOldTamselStore();
    TVKOldTamselStore(const TVKOldTamselStore &) = delete;
    TVKOldTamselStore &operator=(const TVKOldTamselStore &) = delete;

    // Largest "Model" read.
    static constexpr qint64 kMaximumModelSize = qint64(16) * 1024 * 1024;
    static constexpr qint64 kMalformedModelError = 26;
    static constexpr qint64 kStoreError = 27;

    // The entities of a model file's data; nothing, with the error, when it is refused.
    struct ModelProperty
    {
        enum class Kind { Attribute, ToOne, ToMany };
        QString name;
        Kind kind = Kind::Attribute;
        qint64 attributeType = 0;
        QString destinationEntity;
        QString inverseName;
    };
    struct ModelEntity
    {
        QString name;
        QString superentity;
        std::vector<ModelProperty> properties;
    };
    static std::optional<std::vector<ModelEntity>> modelFromData(const QByteArray &model,
                                                                 platform::Error *error = nullptr);

    // Reads the model and opens a copy of the store at `dataFileUrl` (with its "-wal", "-shm"
    // and "-journal" files) made in `privateFolder`; null, with the error, on failure.
    static std::unique_ptr<TVKOldTamselStore> open(const QString &modelFileUrl,
                                                   const QString &dataFileUrl,
                                                   const QString &privateFolder,
                                                   platform::Error *error = nullptr);

    // All objects of `entityName` and of its sub-entities, in primary-key order; nothing, with
    // the error, when the model has no such entity or the store cannot be read. The objects live
    // as long as the store.
    std::optional<std::vector<const TVKOldTamselObject *>> fetch(const QString &entityName,
                                                                 platform::Error *error = nullptr);

private:
    struct Impl;
    explicit TVKOldTamselStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
    friend class TVKOldTamselObject;
};
