// The migration of an old data folder of 100,000 or 1,000,000 file items (the benchmark's
// argument; three attributes each, an alias record each, one list holding them all and a smart
// list), built before timing.
//
// Timed: one whole TVKOldTamselFacade::migrateOldData() as the migration window runs it, on the
// pool of background threads while the main thread turns its event loop, up to the result's
// arrival on the main thread ("wait_ms"): the store copied into a private folder and read through
// its model (all five entities, the list's members), the maps of new identities, every alias
// record decoded for its file name, the items inserted in one transaction and their attribute
// values written in another, attributes.plist, types.plist, sidebar-items.plist (the list of all
// item ids), .migrated and the move into "Libraries". "max_stall_ms" is the longest the main thread
// stayed away from its event loop meanwhile (BenchStall.h).
// Baseline, in the same iteration: the least any migration does, reading the same item rows with
// one select from the old store and inserting rows of the same columns with one prepared insert
// each in one transaction, with nothing decoded (the alias data is stored as it is). Prints ours
// over the baseline as "ratio=" (wall time) and "ratio_cpu=".

#include "BenchLibrary.h"
#include "BenchStall.h"

#include "migration/TVKOldTamselFacade.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "support/OldDataWriter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using benchlibrary::Times;

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_migration: %s failed\n", what);
        std::abort();
    }
}

struct OldFolder
{
    QTemporaryDir folder;
    QStringList attributes;

    explicit OldFolder(int items)
    {
        olddata::OldData data;
        for (const char *type : {"Text", "Number", "Date"}) {
            const QString uuid = olddata::newOldUuid();
            attributes.append(uuid);
            data.attributes.push_back({uuid, QString::fromLatin1(type), QString::fromLatin1(type)});
        }
        const int root = data.addListsRoot();
        const int all = data.addNode(olddata::Node::List, u"All"_s, 0, root);
        const int smart = data.addNode(olddata::Node::SmartList, u"Reports"_s, 1, root);
        data.nodes[size_t(smart)].predicate
            = oldformats::archivedPredicate(oldformats::PredicateSpec::compound(
                0,
                {oldformats::PredicateSpec::comparison(u"TextComparisonSemiPredicate"_s, u"name"_s,
                                                       0, u"report"_s)}));
        data.items.reserve(size_t(items));
        for (int i = 0; i < items; ++i) {
            olddata::Item item{
                u"item-"_s + QString::number(i),
                QString(u"Report "_s + QString::number(i)),
                benchlibrary::fileDate(i),
                oldformats::archivedAlias(oldformats::aliasRecord(
                    u"/Users/a/Documents/Report "_s + QString::number(i) + u".pdf"_s)),
                {}};
            item.values.insert(attributes[0], QString(u"note "_s + QString::number(i)));
            item.values.insert(attributes[1], double(i) + 0.5);
            item.values.insert(attributes[2], benchlibrary::fileDate(i));
            data.items.push_back(std::move(item));
            data.nodes[size_t(all)].items.append(i);
        }
        check(data.write(folder.path()), "writing the old folder");
    }
};

void rawMigration(const OldFolder &old, const QString &target)
{
    sqlite3 *source = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(old.folder.filePath(u"Data"_s)).constData(), &source,
                          SQLITE_OPEN_READONLY, nullptr)
              == SQLITE_OK,
          "open source");
    sqlite3 *items = nullptr;
    check(sqlite3_open(QFile::encodeName(target).constData(), &items) == SQLITE_OK, "open target");
    QString create = u"create table Item (itemId integer primary key autoincrement, name text, "
                     u"dateAdded real, lastResolvedExistenceStatus integer, "
                     u"lastResolvedFileExtension text, lastResolvedFileName text"_s;
    for (int k = 0; k < 3; ++k) {
        create += u", \"A"_s + QString::number(k) + u"\" blob"_s;
    }
    create += u");"_s;
    check(sqlite3_exec(items, create.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
          "create");
    QString select = u"select Z_PK, ZNAME, ZDATEADDED, ZALIAS"_s;
    for (const QString &attribute : old.attributes) {
        select += u", \"Z"_s + attribute.toUpper() + u'"';
    }
    select += u" from ZFILEITEM order by Z_PK;"_s;
    sqlite3_stmt *read = nullptr;
    check(sqlite3_prepare_v2(source, select.toUtf8().constData(), -1, &read, nullptr) == SQLITE_OK,
          "prepare select");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(items,
                             "insert into Item values (?1, ?2, ?3, 0, 'pdf', ?4, ?5, ?6, ?7);", -1,
                             &insert, nullptr)
              == SQLITE_OK,
          "prepare insert");
    check(sqlite3_exec(items, "begin transaction", nullptr, nullptr, nullptr) == SQLITE_OK,
          "begin");
    while (sqlite3_step(read) == SQLITE_ROW) {
        sqlite3_bind_int64(insert, 1, sqlite3_column_int64(read, 0));
        sqlite3_bind_text(insert, 2, reinterpret_cast<const char *>(sqlite3_column_text(read, 1)),
                          sqlite3_column_bytes(read, 1), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, sqlite3_column_double(read, 2) + 978307200.0);
        sqlite3_bind_blob(insert, 4, sqlite3_column_blob(read, 3), sqlite3_column_bytes(read, 3),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, reinterpret_cast<const char *>(sqlite3_column_text(read, 4)),
                          sqlite3_column_bytes(read, 4), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, sqlite3_column_int64(read, 5));
        sqlite3_bind_double(insert, 7, sqlite3_column_double(read, 6));
        check(sqlite3_step(insert) == SQLITE_DONE, "insert");
        sqlite3_reset(insert);
    }
    check(sqlite3_exec(items, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
    sqlite3_close_v2(source);
    sqlite3_close_v2(items);
}

// The old folder of `items` file items, made once per run.
const OldFolder &oldFolder(int items)
{
    static std::map<int, std::unique_ptr<OldFolder>> made;
    std::unique_ptr<OldFolder> &slot = made[items];
    if (!slot) {
        slot = std::make_unique<OldFolder>(items);
    }
    return *slot;
}

void BM_MigrateOldData(benchmark::State &state)
{
    const int items = int(state.range(0));
    const OldFolder &old = oldFolder(items);
    TVKOldTamselFacade::setOldTamselAppSupportFolderUrlForTesting(old.folder.path());
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    benchstall::StallMeter stalls;
    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(libraries).removeRecursively();
        QDir().mkpath(libraries);
        QTemporaryDir target;
        state.ResumeTiming();
        stalls.start();
        bool migrated = false;
        benchlibrary::addTimes(&ours, [&] {
            benchstall::runInBackground(
                [&migrated] { migrated = TVKOldTamselFacade::migrateOldData(); });
        });
        check(migrated, "migrate");
        stalls.stop();
        state.PauseTiming();
        benchlibrary::addTimes(&baseline,
                               [&] { rawMigration(old, target.filePath(u"items.sqlite3"_s)); });
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["wait_ms"] = ours.wall / iterations * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["items"] = items;
}

} // namespace

BENCHMARK(BM_MigrateOldData)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MigrateOldData)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
