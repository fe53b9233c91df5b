#pragma once

// Writers of the previous version's archive formats, for the readers' tests, the fuzz seeds and
// the migration benchmark: each writes exactly the layout that its reader's header describes,
// and each exposes its parts so that a test can damage one of them.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace oldformats {

// A binary property list of `value` written by libplist; {"CF$UID": n} stands for a UID.
QByteArray binaryPropertyList(const QVariant &value);

// --- Keyed archives --------------------------------------------------------------------------

QVariant uid(qint64 index);

// Builds "$objects" one entry at a time; each add gives the new entry's index.
class KeyedArchiveBuilder
{
public:
    KeyedArchiveBuilder();

    int add(const QVariant &entry);
    int addString(const QString &text) { return add(text); }
    // An object of `className` with keyed values (UIDs or inline integers, reals, booleans).
    int addObject(const QString &className, const QVariantMap &values);
    int addArray(const QList<int> &members, const QString &className = QStringLiteral("NSArray"));
    int addDate(const QDateTime &date);
    int classDescription(const QString &className);

    void setRoot(int index) { m_root = index; }
    QVariantList &objects() { return m_objects; }
    // The whole archive as a value, to damage before writing; build() writes it.
    QVariantMap archive() const;
    QByteArray build() const { return binaryPropertyList(archive()); }

private:
    QVariantList m_objects;
    QHash<QString, int> m_classes;
    int m_root = 1;
};

// An old predicate tree as the previous version archived it.
struct PredicateSpec
{
    QString className; // "CompoundSemiPredicate", "TextComparisonSemiPredicate", ...
    qint64 modeOrOperator = 0;
    QList<PredicateSpec> subpredicates;
    QVariant keyPath; // QString or invalid (nil)
    QVariant rightHandSide; // QString, qint64, double, QDateTime or invalid

    static PredicateSpec compound(qint64 mode, QList<PredicateSpec> subpredicates);
    static PredicateSpec comparison(const QString &className, const QVariant &keyPath, qint64 op,
                                    const QVariant &rightHandSide);
};
int addPredicate(KeyedArchiveBuilder &builder, const PredicateSpec &spec);
QByteArray archivedPredicate(const PredicateSpec &spec);

// A compiled model as the store reader's header describes it.
struct ModelPropertySpec
{
    QString name;
    qint64 attributeType = 0; // 0 for a relationship
    QString destinationEntity;
    QString inverseName;
    bool toMany = false;
};
struct ModelEntitySpec
{
    QString name;
    QString superentity;
    QList<ModelPropertySpec> properties;
};
QByteArray archivedModel(const QList<ModelEntitySpec> &entities);

// --- Sequential archives ---------------------------------------------------------------------

class SequentialWriter
{
public:
    SequentialWriter(); // writes the header

    void integer(qint64 value);
    void sharedString(const std::optional<QByteArray> &text);
    void types(const QByteArray &codes) { sharedString(codes); }
    void countedBytes(const QByteArray &bytes);
    void raw(const QByteArray &bytes) { m_out.append(bytes); }
    // 0x84, the class (new, or a reference when written before) with its superclasses; the
    // caller writes the contents and endObject().
    void beginObject(const QString &className,
                     const QStringList &superclasses = {QStringLiteral("NSObject")});
    void endObject();
    void nil();
    void reference(int index);
    int entryCount() const { return m_entries; }

    // Whole objects.
    void stringObject(const QString &text);
    void dataObject(const QByteArray &data);
    void stringArrayObject(const QStringList &strings);

    QByteArray bytes() const { return m_out; }

private:
    void writeClass(const QStringList &chain, int at);

    QByteArray m_out;
    QHash<QByteArray, int> m_strings;
    QHash<QString, int> m_classes;
    int m_entries = 0;
};

// Root objects.
QByteArray archivedStrings(const QStringList &strings);
QByteArray archivedAlias(const QByteArray &record);
struct SortSpec
{
    QVariant key;
    bool ascending = true;
};
QByteArray archivedSortDescriptors(const QList<SortSpec> &descriptors,
                                   const QString &className
                                   = QStringLiteral("KvTypeSortDescriptor"));

// --- Alias records ---------------------------------------------------------------------------

// A version-2 record knowing `path` (none: no path tag), with an odd-length extra tag first.
QByteArray aliasRecord(const std::optional<QString> &path);

} // namespace oldformats
