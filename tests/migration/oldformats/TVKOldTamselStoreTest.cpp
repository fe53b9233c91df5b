// The old store: objects of the tests' writer in store order, properties as the model declares
// them, sets, refusals naming what is missing, and an old folder left exactly as it was.

#include "migration/oldformats/TVKOldTamselStore.h"

#include "support/OldDataWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using olddata::Node;
using olddata::OldData;

namespace {

struct Folders
{
    QTemporaryDir old;
    QTemporaryDir work;
    QString model() const { return old.filePath(u"Model"_s); }
    QString data() const { return old.filePath(u"Data"_s); }
};

// Two items, an attribute whose uuid holds a quote, a tree of a folder holding a list and a
// smart list.
OldData smallData()
{
    OldData data;
    data.attributes.push_back({u"odd \" name; drop table ZFILEITEM"_s, u"Odd"_s, u"Text"_s});
    olddata::Item first{u"item-1"_s,
                        u"First"_s,
                        QDateTime(QDate(2010, 3, 5), QTime(8, 0), Qt::UTC),
                        QByteArray("alias"),
                        {}};
    first.values.insert(data.attributes[0].uuid, u"value"_s);
    data.items.push_back(first);
    data.items.push_back({u"item-2"_s, QVariant(), QVariant(), QVariant(), {}});
    const int root = data.addListsRoot();
    const int folder = data.addNode(Node::Folder, u"Folder"_s, 2, root);
    const int list = data.addNode(Node::List, u"List"_s, 1, folder);
    data.nodes[size_t(list)].items = {1, 0};
    data.addNode(Node::SmartList, u"Smart"_s, 0, folder);
    return data;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    files.sort();
    return files;
}

} // namespace

TEST(TVKOldTamselStore, ReadsObjectsInStoreOrderWithTheModelsProperties)
{
    Folders folders;
    ASSERT_TRUE(smallData().write(folders.old.path()));
    platform::Error error;
    auto store
        = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
    ASSERT_TRUE(store) << error.description().toStdString();

    const auto items = store->fetch(u"FileItem"_s, &error);
    ASSERT_TRUE(items) << error.description().toStdString();
    ASSERT_EQ(items->size(), 2u);
    const TVKOldTamselObject &first = *items->at(0);
    EXPECT_EQ(first.primaryKey(), 1);
    EXPECT_EQ(first.valueForKey(u"uuid"_s), QVariant(u"item-1"_s));
    EXPECT_EQ(first.valueForKey(u"dateAdded"_s).toDateTime(),
              QDateTime(QDate(2010, 3, 5), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(first.valueForKey(u"alias"_s), QVariant(QByteArray("alias")));
    EXPECT_EQ(first.valueForKey(u"odd \" name; drop table ZFILEITEM"_s), QVariant(u"value"_s));
    const TVKOldTamselObject &second = *items->at(1);
    EXPECT_TRUE(second.respondsTo(u"name"_s)) << "declared, though NULL";
    EXPECT_FALSE(second.valueForKey(u"name"_s).isValid());
    EXPECT_FALSE(second.respondsTo(u"displayName"_s));
    EXPECT_FALSE(second.setForKey(u"name"_s)) << "an attribute is no set";

    // Sub-entities come with their root entity, each with its own properties only.
    const auto nodes = store->fetch(u"TreeNode"_s, &error);
    ASSERT_TRUE(nodes) << error.description().toStdString();
    ASSERT_EQ(nodes->size(), 4u);
    QStringList entities;
    for (const TVKOldTamselObject *node : *nodes) {
        entities.append(node->entityName());
    }
    EXPECT_EQ(entities,
              (QStringList{u"TreeNode"_s, u"FolderTreeNode"_s, u"ListTreeNode"_s,
                           u"SmartListTreeNode"_s}));
    const TVKOldTamselObject &folder = *nodes->at(1);
    const TVKOldTamselObject &list = *nodes->at(2);
    EXPECT_FALSE(folder.respondsTo(u"fileItems"_s));
    EXPECT_FALSE(folder.respondsTo(u"compoundSemiPredicate"_s)) << "a column of a sibling";
    EXPECT_TRUE(list.respondsTo(u"fileItems"_s));
    EXPECT_TRUE(list.respondsTo(u"sortIndex"_s)) << "inherited";
    const auto children = folder.setForKey(u"children"_s);
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 2u);
    EXPECT_EQ(children->at(0), &list);
    const auto members = list.setForKey(u"fileItems"_s);
    ASSERT_TRUE(members);
    EXPECT_EQ(*members, (std::vector<const TVKOldTamselObject *>{&first, &second}));
    EXPECT_EQ(nodes->at(3)->setForKey(u"children"_s)->size(), 0u);

    const auto lists = store->fetch(u"ListTreeNode"_s, &error);
    ASSERT_TRUE(lists);
    EXPECT_EQ(*lists, (std::vector<const TVKOldTamselObject *>{&list}));
    EXPECT_TRUE(store->fetch(u"TypeGroup"_s, &error)->empty());
    EXPECT_FALSE(store->fetch(u"Nothing"_s, &error));
}

TEST(TVKOldTamselStore, MissingOrDamagedPartsAreNamed)
{
    struct Case
    {
        const char *name;
        std::function<void(OldData &)> damage;
        const char *fetched; // null: the opening fails
        const char *expected;
    };
    const Case cases[] = {
        {"a missing column",
         [](OldData &d) { d.extraSql = {u"alter table ZFILEITEM drop column ZNAME;"_s}; },
         "FileItem", "no column \"ZNAME\" for property \"name\" of entity \"FileItem\""},
        {"a missing table", [](OldData &d) { d.extraSql = {u"drop table ZTYPEGROUP;"_s}; },
         "TypeGroup", "no table \"ZTYPEGROUP\""},
        {"a missing join table", [](OldData &d) { d.extraSql = {u"drop table Z_1TREENODES;"_s}; },
         "TreeNode", "Z_1TREENODES"},
        {"a row of an unknown entity",
         [](OldData &d) { d.extraSql = {u"update ZTREENODE set Z_ENT = 42;"_s}; }, "TreeNode",
         "unknown entity number"},
        {"no entity numbers", [](OldData &d) { d.extraSql = {u"drop table Z_PRIMARYKEY;"_s}; },
         nullptr, "Z_PRIMARYKEY"},
        {"a relationship without inverse",
         [](OldData &d) {
             d.editModel = [](QList<oldformats::ModelEntitySpec> &entities) {
                 entities[0].properties[4].inverseName = u"nothing"_s;
             };
         },
         nullptr, "its inverse"},
        {"a superentity outside the model",
         [](OldData &d) {
             d.editModel = [](QList<oldformats::ModelEntitySpec> &entities) {
                 entities.last().superentity = u"Elsewhere"_s;
             };
         },
         nullptr, "superentity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        OldData data = smallData();
        c.damage(data);
        ASSERT_TRUE(data.write(folders.old.path()));
        platform::Error error;
        auto store
            = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
        if (c.fetched) {
            ASSERT_TRUE(store) << error.description().toStdString();
            EXPECT_FALSE(store->fetch(QLatin1String(c.fetched), &error));
        } else {
            EXPECT_FALSE(store);
        }
        EXPECT_TRUE(error.message.contains(QLatin1String(c.expected)))
            << error.message.toStdString();
    }

    // Files that are not there or not what they should be.
    Folders folders;
    platform::Error error;
    EXPECT_FALSE(
        TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error));
    ASSERT_TRUE(smallData().write(folders.old.path()));
    QFile data(folders.data());
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("not a database, but long enough to look like one................................");
    data.close();
    EXPECT_FALSE(
        TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error));
}

// Dates are numbers of seconds from the store's reference date; one too far from it for a date
// is handed on as the number it is, for the migration to name.
TEST(TVKOldTamselStore, DatesOutsideTheirRangeComeAsNumbers)
{
    struct Case
    {
        const char *name;
        const char *value;
        QVariant expected;
    };
    const Case cases[] = {
        {"an integer date", "0", QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)},
        {"a real date", "0.5", QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC)},
        {"the largest integer", "9223372036854775807", QVariant(qint64(9223372036854775807))},
        {"the smallest integer", "-9223372036854775808",
         QVariant(std::numeric_limits<qint64>::min())},
        {"a real far ahead", "1e300", QVariant(1e300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        OldData data = smallData();
        data.extraSql.append(u"update ZFILEITEM set ZDATEADDED = "_s + QLatin1String(c.value)
                             + u" where Z_PK = 1;"_s);
        ASSERT_TRUE(data.write(folders.old.path()));
        platform::Error error;
        auto store
            = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        const auto items = store->fetch(u"FileItem"_s, &error);
        ASSERT_TRUE(items) << error.description().toStdString();
        EXPECT_EQ(items->at(0)->valueForKey(u"dateAdded"_s), c.expected);
    }
}

// A store left as a run that was not closed leaves it, its last changes still in its
// write-ahead log, or with a transaction cut short whose rollback journal lies beside it: the
// committed data is read, and nothing in the old folder is touched.
TEST(TVKOldTamselStore, ReadsTheJournalFromACopyAndLeavesTheOldFolderAsItWas)
{
    struct Case
    {
        const char *name;
        const char *sql; // run on the store, left open while its files are copied
        QStringList files;
        QVariant firstName;
    };
    const Case cases[] = {
        {"changes in the write-ahead log",
         "pragma journal_mode = wal; pragma wal_autocheckpoint = 0; "
         "update ZFILEITEM set ZNAME = 'From the log' where Z_PK = 1;",
         {u"Model"_s, u"Data"_s, u"Data-wal"_s, u"Data-shm"_s},
         u"From the log"_s},
        // A cache of one page writes changed pages into the file before the commit, after
        // saving the pages they replace in the journal.
        {"a transaction cut short",
         "pragma journal_mode = delete; pragma cache_size = 1; begin; "
         "update ZFILEITEM set ZNAME = 'Never committed' where Z_PK = 1; "
         "create table ZFILLER (x); "
         "insert into ZFILLER select randomblob(2000) from (with recursive n(i) as (select 1 "
         "union all select i + 1 from n where i < 200) select i from n);",
         {u"Model"_s, u"Data"_s, u"Data-journal"_s},
         u"First"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir source;
        ASSERT_TRUE(smallData().write(source.path()));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(source.filePath(u"Data"_s)).constData(), &db),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        Folders folders;
        for (const QString &name : c.files) {
            ASSERT_TRUE(QFile::copy(source.filePath(name), folders.old.filePath(name)))
                << name.toStdString();
        }
        sqlite3_close(db);

        const QStringList before = filesIn(folders.old.path());
        QList<QByteArray> bytesBefore;
        for (const QString &file : before) {
            bytesBefore.append(bytesOf(file));
        }
        {
            platform::Error error;
            auto store = TVKOldTamselStore::open(folders.model(), folders.data(),
                                                 folders.work.path(), &error);
            ASSERT_TRUE(store) << error.description().toStdString();
            const auto items = store->fetch(u"FileItem"_s, &error);
            ASSERT_TRUE(items);
            EXPECT_EQ(items->at(0)->valueForKey(u"name"_s), c.firstName);
            ASSERT_TRUE(store->fetch(u"TreeNode"_s, &error));
        }
        EXPECT_EQ(filesIn(folders.old.path()), before);
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_EQ(bytesOf(before.at(i)), bytesBefore.at(i)) << before.at(i).toStdString();
        }
    }
}

// Every fetch goes on after one that failed, as a reader that asks for each entity in turn does:
// a table that failed on one of its rows fails the same way for every entity and relationship
// that needs it, and a sound store read before or after it in the same run reads whole.
TEST(TVKOldTamselStore, ATableThatFailedOnARowFailsAlikeWhenAskedAgain)
{
    const QStringList entities{
        u"FileItem"_s, u"AttributeInformation"_s, u"TypeGroup"_s,     u"TypeSettings"_s,
        u"TreeNode"_s, u"ListTreeNode"_s,         u"FolderTreeNode"_s};
    const auto readSound = [&] {
        Folders folders;
        ASSERT_TRUE(smallData().write(folders.old.path()));
        platform::Error error;
        auto store
            = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        for (const QString &entity : entities) {
            EXPECT_TRUE(store->fetch(entity, &error)) << error.description().toStdString();
        }
        EXPECT_EQ(store->fetch(u"ListTreeNode"_s)->at(0)->setForKey(u"fileItems"_s)->size(), 2u);
    };
    // Row 1 fails before any row is kept (its integer columns read first on the next try
    // found no types for them); row 3 fails after two rows were kept.
    for (const int row : {1, 3}) {
        SCOPED_TRACE(row);
        readSound();
        Folders folders;
        OldData data = smallData();
        data.extraSql = {u"update ZTREENODE set ZDISPLAYNAME = cast(x'ff' as text) where Z_PK = "_s
                         + QString::number(row) + u';'};
        ASSERT_TRUE(data.write(folders.old.path()));
        platform::Error error;
        auto store
            = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        for (int round = 0; round < 2; ++round) {
            for (const QString &entity : entities) {
                SCOPED_TRACE(entity.toStdString());
                const bool needsTheTreeNodes
                    = entity.contains(u"TreeNode") || entity == u"FileItem";
                platform::Error fetchError;
                const auto objects = store->fetch(entity, &fetchError);
                EXPECT_EQ(bool(objects), !needsTheTreeNodes);
                if (needsTheTreeNodes) {
                    EXPECT_TRUE(fetchError.message.contains(u"is not UTF-8"))
                        << fetchError.message.toStdString();
                }
            }
        }
        readSound();
    }
}

// Relationships in numbers, each pair both ways to-many read in one pass, and one with a to-one
// inverse read alone, in the order the model's table gives: the members of each are found whole
// however the relationships' arrays grow in between.
TEST(TVKOldTamselStore, ManyRelationshipsBothWaysToManyAreEachReadWhole)
{
    constexpr int kPairs = 100;
    constexpr int kAlone = 3;
    Folders folders;
    OldData data = smallData();
    data.groups = {{u"group-1"_s, u"One"_s, QVariant()}, {u"group-2"_s, u"Two"_s, QVariant()}};
    data.editModel = [](QList<oldformats::ModelEntitySpec> &model) {
        for (oldformats::ModelEntitySpec &entity : model) {
            if (entity.name != u"TypeGroup") {
                continue;
            }
            for (int i = 0; i < kPairs; ++i) {
                const QString a = u"a%1"_s.arg(i, 2, 10, QChar(u'0'));
                const QString b = u"b%1"_s.arg(i, 2, 10, QChar(u'0'));
                entity.properties.append({a, 0, u"TypeGroup"_s, b, true});
                entity.properties.append({b, 0, u"TypeGroup"_s, a, true});
            }
            for (int i = 0; i < kAlone; ++i) {
                entity.properties.append(
                    {u"c%1"_s.arg(i), 0, u"TypeGroup"_s, u"d%1"_s.arg(i), true});
                entity.properties.append(
                    {u"d%1"_s.arg(i), 0, u"TypeGroup"_s, u"c%1"_s.arg(i), false});
            }
        }
    };
    // TypeGroup is entity 3; group 1 holds group 2 under every "a", and itself under the first.
    for (int i = 0; i < kPairs; ++i) {
        const QString table = u"Z_3A%1"_s.arg(i, 2, 10, QChar(u'0'));
        const QString other = u"Z_3B%1"_s.arg(i, 2, 10, QChar(u'0'));
        data.extraSql.append(u"create table "_s + table + u" ("_s + table + u" integer, "_s + other
                             + u" integer);"_s);
        data.extraSql.append(u"insert into "_s + table + u" values (1, 2);"_s);
    }
    data.extraSql.append(u"insert into Z_3A00 values (1, 1);"_s);
    for (int i = 0; i < kAlone; ++i) {
        data.extraSql.append(u"alter table ZTYPEGROUP add column ZD%1 integer;"_s.arg(i));
        data.extraSql.append(u"update ZTYPEGROUP set ZD%1 = 1 where Z_PK = 2;"_s.arg(i));
    }
    ASSERT_TRUE(data.write(folders.old.path()));
    platform::Error error;
    auto store
        = TVKOldTamselStore::open(folders.model(), folders.data(), folders.work.path(), &error);
    ASSERT_TRUE(store) << error.description().toStdString();
    const auto groups = store->fetch(u"TypeGroup"_s, &error);
    ASSERT_TRUE(groups) << error.description().toStdString();
    ASSERT_EQ(groups->size(), 2u);
    const TVKOldTamselObject *one = groups->at(0);
    const TVKOldTamselObject *two = groups->at(1);
    for (int i = 0; i < kPairs; ++i) {
        SCOPED_TRACE(i);
        const QString a = u"a%1"_s.arg(i, 2, 10, QChar(u'0'));
        const QString b = u"b%1"_s.arg(i, 2, 10, QChar(u'0'));
        using Members = std::vector<const TVKOldTamselObject *>;
        EXPECT_EQ(*one->setForKey(a), i == 0 ? (Members{one, two}) : (Members{two}));
        EXPECT_EQ(*two->setForKey(b), (Members{one}));
        EXPECT_EQ(*one->setForKey(b), i == 0 ? (Members{one}) : Members{});
        EXPECT_TRUE(two->setForKey(a)->empty());
    }
    for (int i = 0; i < kAlone; ++i) {
        EXPECT_EQ(*one->setForKey(u"c%1"_s.arg(i)), std::vector<const TVKOldTamselObject *>{two});
        EXPECT_TRUE(two->setForKey(u"c%1"_s.arg(i))->empty());
    }
}
