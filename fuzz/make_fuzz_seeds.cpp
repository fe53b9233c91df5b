// Writes the seed corpora of the fuzz targets with the program's own writers, so that a short
// fuzz run starts from documents that get past the header checks into the parsers:
//   fuzz/corpus/fuzz_property_list/  XML property lists (PropertyList::writeXml) of every value
//       type, nested, and a cooked smart-list filter tree (QLMPropertyListRepresentationChef);
//       binary property lists of the same written by libplist, and a keyed archive
//   fuzz/corpus/fuzz_keyed_archive/  keyed archives of item ids (KeyedArchive) of every collection
//       kind, integer width and reference size
//   fuzz/corpus/fuzz_keyed_objects/, fuzz_sequential_archive/, fuzz_old_alias_record/,
//       fuzz_old_semi_predicates/, fuzz_old_store_model/  the previous version's formats as the
//       tests write them (tests/support/OldFormatsWriters)
//   fuzz/corpus/fuzz_old_store_data/  old stores "Data" as the tests write them
//       (tests/support/OldDataWriter), in the shape of fuzz/OldStoreShape.h
// Every seed is read back before it is written, so a writer change that the readers refuse stops
// here. The output is deterministic; run it again when a writer changes, from the source root:
//   cmake --preset fuzz && cmake --build --preset fuzz --target make_fuzz_seeds
//   build/fuzz/bin/make_fuzz_seeds fuzz/corpus
// The files of the corpus folders that it does not write are kept for forms that no writer of ours
// produces and the readers take: hand-made-*.plist (a duplicate key, dates with fractions and
// negative years, base64 with line breaks), hand-made-binary.bplist (one-byte integers, a
// four-byte real, a shared object), set-by-another-writer.bplist (another archiver's layout) and
// the old stores found-*.sqlite that fuzzing found (found-read-first.sqlite, then
// found-text-not-utf8-read-again.sqlite, whose table fails on a row and is read again).

#include "OldStoreShape.h"
#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "migration/oldformats/TVKOldTamselAliasRecord.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselStore.h"
#include "platform/KeyedArchive.h"
#include "platform/KeyedArchiveObjects.h"
#include "platform/PropertyList.h"
#include "platform/SequentialArchive.h"
#include "support/OldFormatsWriters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace platform;
using namespace Qt::StringLiterals;
using namespace TVKItemFilterConstants;

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", what.toUtf8().constData());
    std::exit(1);
}

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// --- Values ----------------------------------------------------------------------------------

const QString kAttribute = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

QVariantList strings()
{
    return {u""_s,
            u"plain"_s,
            u"Z\u00fcrich <&> \"quoted\" 'apostrophe' ]]>"_s,
            u"line\nfeed\ttab\rcarriage return"_s,
            u"  leading and trailing spaces  "_s,
            u"\u65e5\u672c\u8a9e \u2713 \U0001F600"_s,
            u"a string longer than fourteen characters, so that its length follows the marker"_s};
}

// The last one above INT64_MAX.
QVariantList integers()
{
    return {qint64(0),
            qint64(1),
            qint64(-1),
            qint64(255),
            qint64(65536),
            qint64(-4294967296LL),
            std::numeric_limits<qint64>::min(),
            std::numeric_limits<qint64>::max(),
            std::numeric_limits<quint64>::max()};
}

QVariantList reals()
{
    return {0.1,
            -0.0,
            3.0,
            -2.5e-10,
            1e308,
            5e-324,
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity()};
}

// Dates that libplist 2.2 can write too (its seconds are 32 bits wide: 1933 to 2069).
QVariantList binaryDates()
{
    return {utc(2001, 1, 1), utc(1950, 6, 1, 12), utc(2024, 2, 29, 13, 45, 7),
            utc(2068, 12, 31, 23, 59, 59)};
}

QVariantList dates()
{
    QVariantList all = binaryDates();
    all << utc(1, 1, 1) << utc(-9999, 1, 1) << utc(9999, 12, 31, 23, 59, 59);
    return all;
}

QVariantList data()
{
    QByteArray bytes;
    for (int i = 0; i < 100; ++i) {
        bytes.append(char(i * 7));
    }
    return {QByteArray(), QByteArray("\0\1\2", 3), bytes};
}

// Empty and nested containers, keys that need escaping.
QVariant containers()
{
    return QVariantMap{
        {u""_s, u"empty key"_s},
        {u"empty array"_s, QVariantList()},
        {u"empty dictionary"_s, QVariantMap()},
        {u"key <&> \u00e9"_s, true},
        {u"nested"_s,
         QVariantList{QVariantMap{{u"Name"_s, u"one"_s}, {u"Size"_s, qint64(3)}},
                      QVariantList{QVariantList{QVariantMap{{u"deep"_s, false}}}}, u""_s}},
    };
}

// One of everything, in one document. libplist writes every integer in 8 bytes and its dates in
// 32-bit seconds, so the binary document leaves out 2^64 - 1 and the dates it cannot write.
QVariant everyType(PropertyList::Format format)
{
    const bool binary = format == PropertyList::Format::Binary;
    QVariantList integerValues = integers();
    if (binary) {
        integerValues.removeLast();
    }
    QVariantList many;
    for (int i = 0; i < 20; ++i) {
        many.append(qint64(i));
    }
    return QVariantMap{
        {u"strings"_s, strings()},
        {u"integers"_s, integerValues},
        {u"reals"_s, reals()},
        {u"booleans"_s, QVariantList{true, false}},
        {u"dates"_s, binary ? binaryDates() : dates()},
        {u"data"_s, data()},
        {u"containers"_s, containers()},
        {u"many"_s, many},
    };
}

// `levels` arrays and dictionaries inside each other, alternately.
QVariant nested(int levels)
{
    QVariant value = u"bottom"_s;
    for (int i = 0; i < levels; ++i) {
        value = i % 2 ? QVariant(QVariantMap{{u"level"_s, value}}) : QVariant(QVariantList{value});
    }
    return value;
}

// Enough objects that a binary property list needs two-byte references and offsets.
QVariant manyObjects()
{
    QVariantList list;
    for (int i = 0; i < 256; ++i) {
        list.append(qint64(i));
    }
    return list;
}

// A smart list's filter tree with every kind of filter, every compound mode and every kind of
// right-hand side, cooked as sidebar-items.plist stores it; beside it a plain dictionary, which
// cooks to its own shape, holding the archive of a regular list's ids.
QVariant cookedFilterTree()
{
    auto name = std::make_shared<TVKStringItemFilter>(u"name"_s);
    name->setOperator(StringOperator::Is);
    name->setRightHandSide(u"Report <2024> & \"final\""_s);
    auto number = std::make_shared<TVKNumberItemFilter>(kAttribute);
    number->setOperator(OrderedOperator::IsGreaterThan);
    number->setRightHandSide(2.5);
    auto ordinary = std::make_shared<TVKOrdinaryDateItemFilter>(u"dateAdded"_s);
    ordinary->setOperator(OrderedOperator::IsLessThanOrEqualTo);
    ordinary->setRightHandSide(utc(2010, 3, 5));
    auto pure = std::make_shared<TVKPureGMTDateItemFilter>(kAttribute);
    pure->setOperator(OrderedOperator::IsGreaterThanOrEqualTo);
    pure->setRightHandSide(utc(1999, 12, 31));
    auto size = std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s);
    size->setOperator(OrderedOperator::IsLessThan);
    size->setRightHandSide(qint64(3));
    size->setSizeUnit(SizeUnit::Gigabytes);

    // An integer right-hand side, as the size filter has, and an empty "all" node.
    auto none = std::make_shared<TVKCompoundItemFilter>();
    none->setMode(TVKCompoundItemFilter::Mode::NoneOf);
    none->subfilters() = {pure, size, std::make_shared<TVKCompoundItemFilter>()};
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->setMode(TVKCompoundItemFilter::Mode::AnyOf);
    root->subfilters() = {name, number, none, ordinary};

    const QByteArray ids = KeyedArchive::archivedDataWithUnsignedIntegers(
        {1, 2, 300, 70000}, KeyedArchive::Collection::MutableSet);
    const QVariant cooked
        = QLMPropertyListRepresentationChef::cookedPropertyListRepresentationFromObject(
            QVariantList{QLMPropertyListRepresentationChef::variantFromObject(root),
                         QVariantMap{{u"title"_s, u"Reports"_s}, {u"itemIds"_s, ids}}});
    if (!cooked.isValid()) {
        fail(u"the filter tree could not be cooked"_s);
    }
    return cooked;
}

// --- Binary property lists, as libplist writes them -----------------------------------------

// Seconds from 1970-01-01 to 2001-01-01, the epoch of binary property-list dates.
constexpr qint64 kBinaryEpochSeconds = 978307200;

plist_t plistNode(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::LongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 milliseconds
            = value.toDateTime().toMSecsSinceEpoch() - kBinaryEpochSeconds * 1000;
        const qint64 seconds = milliseconds / 1000;
        if (seconds < std::numeric_limits<int32_t>::min()
            || seconds > std::numeric_limits<int32_t>::max()) {
            fail(u"libplist cannot write the date "_s + value.toDateTime().toString(Qt::ISODate));
        }
        return plist_new_date(int32_t(seconds), int32_t(milliseconds % 1000) * 1000);
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            plist_array_append_item(array, plistNode(item));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // {"CF$UID": n} stands for a UID, as the reader gives it.
        if (map.size() == 1 && map.contains(u"CF$UID"_s)) {
            return plist_new_uid(map.value(u"CF$UID"_s).toULongLong());
        }
        plist_t dictionary = plist_new_dict();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_dict_set_item(dictionary, it.key().toUtf8().constData(), plistNode(it.value()));
        }
        return dictionary;
    }
    default:
        fail(u"no binary property list for a "_s + QString::fromLatin1(value.typeName()));
    }
}

QByteArray libplistBinary(const QVariant &value)
{
    const std::unique_ptr<void, decltype(&plist_free)> root(plistNode(value), &plist_free);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
    if (!bytes) {
        fail(u"libplist wrote nothing"_s);
    }
    const QByteArray file(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return file;
}

// --- Output ----------------------------------------------------------------------------------

void write(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    Error error;
    if (bytes.isEmpty()
        || !PropertyList::writeDataAtomically(folder.filePath(name), bytes, &error)) {
        fail(name + u": "_s + error.description());
    }
    std::printf("%6lld  %s\n", static_cast<long long>(bytes.size()),
                folder.filePath(name).toUtf8().constData());
}

// Two values are the same property list when they write the same XML.
QByteArray xmlOf(const QVariant &value, const QString &name)
{
    Error error;
    const QByteArray xml = PropertyList::writeXml(value, &error);
    if (xml.isEmpty()) {
        fail(name + u": "_s + error.description());
    }
    return xml;
}

void writeXmlSeed(const QDir &folder, const QString &name, const QVariant &value)
{
    const QByteArray xml = xmlOf(value, name);
    Error error;
    if (xmlOf(PropertyList::readXml(xml, &error), name) != xml) {
        fail(name + u" does not read back as it was written "_s + error.description());
    }
    write(folder, name, xml);
}

void writeBinarySeed(const QDir &folder, const QString &name, const QVariant &value)
{
    const QByteArray binary = libplistBinary(value);
    Error error;
    const QVariant read = PropertyList::readBinary(binary, &error);
    if (!read.isValid() || xmlOf(read, name) != xmlOf(value, name)) {
        fail(name + u" does not read back as it was written "_s + error.description());
    }
    write(folder, name, binary);
}

void writeArchiveSeed(const QDir &folder, const QString &name, const std::vector<quint64> &values,
                      KeyedArchive::Collection collection)
{
    Error error;
    const QByteArray archive
        = KeyedArchive::archivedDataWithUnsignedIntegers(values, collection, &error);
    const std::optional<KeyedArchive::UnsignedIntegers> read
        = KeyedArchive::unarchivedUnsignedIntegers(archive, &error);
    if (!read || read->values != values || read->collection != collection) {
        fail(name + u" does not read back as it was written "_s + error.description());
    }
    write(folder, name, archive);
}

// Writes `bytes` when `readsBack` says that its reader takes them.
void writeOldFormatSeed(const QDir &folder, const QString &name, const QByteArray &bytes,
                        bool readsBack)
{
    if (!readsBack) {
        fail(name + u" is refused by its own reader"_s);
    }
    write(folder, name, bytes);
}

// The store "Data" of `data` (the shape of fuzz/OldStoreShape.h), as the store reader opens it
// with every entity fetched.
QByteArray oldStoreData(const olddata::OldData &data)
{
    QTemporaryDir folder;
    if (!folder.isValid() || !data.write(folder.path())) {
        fail(u"cannot write an old store"_s);
    }
    QTemporaryDir work;
    const std::unique_ptr<TVKOldTamselStore> store = TVKOldTamselStore::open(
        folder.filePath(u"Model"_s), folder.filePath(u"Data"_s), work.path());
    for (const QString &entity : {u"FileItem"_s, u"AttributeInformation"_s, u"TypeGroup"_s,
                                  u"TypeSettings"_s, u"TreeNode"_s}) {
        if (!store || !store->fetch(entity)) {
            fail(u"an old store is refused by its own reader"_s);
        }
    }
    QFile file(folder.filePath(u"Data"_s));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(u"cannot read an old store"_s);
    }
    return file.readAll();
}

QDir corpusFolder(const QString &root, const QString &target)
{
    const QDir folder(QDir(root).filePath(target));
    if (!QDir().mkpath(folder.path())) {
        fail(u"cannot make "_s + folder.path());
    }
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder, fuzz/corpus>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);

    const QDir lists = corpusFolder(root, u"fuzz_property_list"_s);
    writeXmlSeed(lists, u"strings.plist"_s, strings());
    writeXmlSeed(lists, u"integers.plist"_s, integers());
    writeXmlSeed(lists, u"reals.plist"_s, reals());
    writeXmlSeed(lists, u"booleans.plist"_s, QVariantList{true, false});
    writeXmlSeed(lists, u"dates.plist"_s, dates());
    writeXmlSeed(lists, u"data.plist"_s, data());
    writeXmlSeed(lists, u"containers.plist"_s, containers());
    writeXmlSeed(lists, u"every-type.plist"_s, everyType(PropertyList::Format::Xml));
    writeXmlSeed(lists, u"scalar.plist"_s, u"a lone string"_s);
    writeXmlSeed(lists, u"nested.plist"_s, nested(32));
    writeXmlSeed(lists, u"cooked-filter-tree.plist"_s, cookedFilterTree());
    writeBinarySeed(lists, u"every-type.bplist"_s, everyType(PropertyList::Format::Binary));
    writeBinarySeed(lists, u"scalar.bplist"_s, qint64(42));
    writeBinarySeed(lists, u"uid.bplist"_s,
                    QVariantMap{{u"root"_s, QVariantMap{{u"CF$UID"_s, qint64(1)}}}});
    // Deep enough to show nesting to the fuzzer, shallow enough to keep each run fast: written
    // back as XML, a tree of the readers' full depth bound takes 50 ms a run.
    writeBinarySeed(lists, u"nested.bplist"_s, nested(64));
    writeBinarySeed(lists, u"many-objects.bplist"_s, manyObjects());
    writeBinarySeed(lists, u"cooked-filter-tree.bplist"_s, cookedFilterTree());
    // Written byte by byte by KeyedArchive, not libplist: integers of 1 to 8 bytes, UIDs.
    writeArchiveSeed(lists, u"keyed-archive.bplist"_s, {0, 255, 256, 65536, 1ULL << 32},
                     KeyedArchive::Collection::MutableSet);

    const QDir archives = corpusFolder(root, u"fuzz_keyed_archive"_s);
    using KeyedArchive::Collection;
    writeArchiveSeed(archives, u"set.bplist"_s, {1}, Collection::Set);
    writeArchiveSeed(archives, u"mutable-set.bplist"_s, {1, 2}, Collection::MutableSet);
    writeArchiveSeed(archives, u"array.bplist"_s, {3, 1, 2}, Collection::Array);
    writeArchiveSeed(archives, u"mutable-array.bplist"_s, {5, 5, 4}, Collection::MutableArray);
    writeArchiveSeed(archives, u"empty-set.bplist"_s, {}, Collection::Set);
    writeArchiveSeed(archives, u"empty-mutable-array.bplist"_s, {}, Collection::MutableArray);
    // Integers of 1, 2, 4 and 8 bytes, and more than 14 elements: a count after the marker.
    std::vector<quint64> widths{
        0, 1, 255, 256, 65535, 65536, 4294967295ULL, 4294967296ULL, KeyedArchive::MaximumValue};
    for (quint64 id = 1000; id < 1010; ++id) {
        widths.push_back(id);
    }
    writeArchiveSeed(archives, u"mutable-set-every-width.bplist"_s, widths, Collection::MutableSet);
    // Over 255 objects: two-byte references.
    std::vector<quint64> many;
    for (quint64 id = 1; id <= 256; ++id) {
        many.push_back(id * 1000);
    }
    writeArchiveSeed(archives, u"mutable-set-of-256.bplist"_s, many, Collection::MutableSet);

    using oldformats::PredicateSpec;
    const PredicateSpec tree = PredicateSpec::compound(
        1,
        {PredicateSpec::comparison(u"TextComparisonSemiPredicate"_s, u"name"_s, 2, u"report"_s),
         PredicateSpec::compound(
             2,
             {PredicateSpec::comparison(u"DateComparisonSemiPredicate"_s, u"dateAdded"_s, 3,
                                        utc(2010, 3, 5, 12))}),
         PredicateSpec::comparison(u"NumberComparisonSemiPredicate"_s, u"a-uuid"_s, 0, 2.75),
         PredicateSpec::comparison(u"TypeComparisonSemiPredicate"_s, QVariant(), 2, u"other"_s)});
    const QByteArray predicate = oldformats::archivedPredicate(tree);
    const QByteArray model = oldformats::archivedModel(
        {{u"Item"_s,
          {},
          {{u"name"_s, 700, {}, {}, false}, {u"lists"_s, 0, u"List"_s, u"items"_s, true}}},
         {u"List"_s,
          {},
          {{u"items"_s, 0, u"Item"_s, u"lists"_s, true}, {u"sortIndex"_s, 300, {}, {}, false}}},
         {u"SmartList"_s, u"List"_s, {{u"predicate"_s, 1000, {}, {}, false}}}});
    const SequentialArchive::ClassReaders sortReaders{
        {u"KvTypeSortDescriptor"_s, SequentialArchive::sortDescriptorReader()}};
    const QByteArray strings = oldformats::archivedStrings({u"jpg"_s, u"png"_s, u"tiff"_s});
    const QByteArray sorts
        = oldformats::archivedSortDescriptors({{u"name"_s, false}, {QVariant(), true}});
    const QByteArray record = oldformats::aliasRecord(u"/Users/a/Documents/Report.pdf"_s);
    const QByteArray alias = oldformats::archivedAlias(record);
    const QSet<QString> predicateClasses = [] {
        const QList<QString> names = TVKOldTamselSemiPredicate::classMapping().keys();
        return QSet<QString>(names.cbegin(), names.cend());
    }();

    const QDir objects = corpusFolder(root, u"fuzz_keyed_objects"_s);
    writeOldFormatSeed(objects, u"predicate.bplist"_s, predicate,
                       KeyedArchive::unarchivedRootObject(predicate, predicateClasses).has_value());
    writeOldFormatSeed(objects, u"model.bplist"_s, model,
                       TVKOldTamselStore::modelFromData(model).has_value());
    const QDir sequential = corpusFolder(root, u"fuzz_sequential_archive"_s);
    writeOldFormatSeed(sequential, u"strings.typedstream"_s, strings,
                       SequentialArchive::unarchivedRootObject(strings, {}).has_value());
    writeOldFormatSeed(sequential, u"sort-descriptors.typedstream"_s, sorts,
                       SequentialArchive::unarchivedRootObject(sorts, sortReaders).has_value());
    writeOldFormatSeed(sequential, u"alias.typedstream"_s, alias,
                       TVKOldTamselAliasRecord::recordFromArchive(alias).has_value());
    const QDir aliases = corpusFolder(root, u"fuzz_old_alias_record"_s);
    writeOldFormatSeed(aliases, u"record.alias"_s, record,
                       TVKOldTamselAliasRecord::recordFromData(record).has_value());
    const QByteArray noPath = oldformats::aliasRecord(std::nullopt);
    writeOldFormatSeed(aliases, u"record-without-path.alias"_s, noPath,
                       TVKOldTamselAliasRecord::recordFromData(noPath).has_value());
    writeOldFormatSeed(aliases, u"archived.typedstream"_s, alias,
                       TVKOldTamselAliasRecord::recordFromArchive(alias).has_value());
    const QDir predicates = corpusFolder(root, u"fuzz_old_semi_predicates"_s);
    writeOldFormatSeed(predicates, u"tree.bplist"_s, predicate,
                       TVKOldTamselCompoundSemiPredicate::decodedFromData(
                           predicate, TVKOldTamselSemiPredicate::classMapping())
                           != nullptr);
    const QDir models = corpusFolder(root, u"fuzz_old_store_model"_s);
    writeOldFormatSeed(models, u"model.bplist"_s, model,
                       TVKOldTamselStore::modelFromData(model).has_value());

    const QDir stores = corpusFolder(root, u"fuzz_old_store_data"_s);
    write(stores, u"empty.sqlite"_s, oldStoreData(oldstoreshape::emptyStore()));
    olddata::OldData store = oldstoreshape::emptyStore();
    store.items.push_back({u"item-1"_s,
                           u"Report"_s,
                           utc(2009, 7, 1, 10),
                           alias,
                           {{u"text-attribute"_s, u"hello"_s},
                            {u"number-attribute"_s, 2.75},
                            {u"date-attribute"_s, utc(2010, 3, 5, 12)}}});
    store.items.push_back({u"item-2"_s, QVariant(), QVariant(), QVariant(), {}});
    store.groups.push_back({u"group-1"_s, u"Images"_s, strings});
    store.typeSettings = QVariant(strings);
    const int listsRoot = store.addListsRoot();
    const int folder = store.addNode(olddata::Node::Folder, u"Folder"_s, 1, listsRoot);
    const int list = store.addNode(olddata::Node::List, u"Reading"_s, 0, folder);
    store.nodes[size_t(list)].items = {0, 1};
    const int smart = store.addNode(olddata::Node::SmartList, u"Smart"_s, 0, listsRoot);
    store.nodes[size_t(smart)].predicate = predicate;
    write(stores, u"lists.sqlite"_s, oldStoreData(store));
    return 0;
}
