// A regular list of 100,000 ids in a library of 100,000 items: decoding and encoding its
// "itemIds" keyed archive, listing its items, and listing a folder that holds two such lists.
// Each is measured beside a baseline doing the same work by the plainest means, in the same
// iterations: libplist's own parse and write of the same archive, and a loop over a
// std::vector<quint64> looking each id up in a QHash (for the folder, collecting the items into a
// std::unordered_set). The counter "ratio" is our wall-clock time over the baseline's.
//
// BM_PaintSidebar paints a sidebar of 200 lists and folders offscreen, ten times after each
// reload, beside a QPainter that draws the same rows' images and titles from a vector. What a user
// sees is whether a painting fits in one frame of 16 ms: "paint_ms" is the longest single
// painting (the first after a reload lays its titles out again), "paint_cpu_ms" the processor
// time of the costliest one (on a loaded machine the wall time also counts the turns that other
// programs take), "wait_ms" the time from the reload to its first painting done and
// "max_stall_ms" the longest the main thread spent on a reload and a painting at once, away from
// its event loop. "ratio=" is ours (reloads and
// paintings) over the baseline; an action this short needs no ratio goal.

#include "BenchLibrary.h"

#include "platform/KeyedArchive.h"
#include "storage/items/TVKItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;
using benchlibrary::addTimes;
using benchlibrary::Times;

namespace {

constexpr quint64 kItemCount = 100000;

// The baselines' results: the items' addresses.
using Items = std::vector<const TVKItem *>;

// The library's items (ids 1 to 100,000, as SQLite assigns them) and the list of all of them.
struct Fixture
{
    Fixture()
    {
        ids.reserve(kItemCount);
        std::vector<std::unique_ptr<TVKItem>> items;
        items.reserve(kItemCount);
        for (quint64 id = 1; id <= kItemCount; ++id) {
            items.push_back(std::make_unique<TVKItem>(id, u"Item %1"_s.arg(id), QDateTime(), true,
                                                      std::nullopt, QVariantMap()));
            ids.push_back(id);
            byId.insert(id, items.back().get());
        }
        all = std::make_unique<TVKItemsStore>(std::move(items));
        list = std::make_shared<TVKInnerLibraryRegularListItem>(
            QSet<quint64>(ids.begin(), ids.end()));
        raw = list->rawPropertyListRepresentation();
        archive = raw.value(TVKInnerLibraryRegularListItem::kItemIdsKey).toByteArray();
    }

    std::vector<quint64> ids;
    std::unique_ptr<TVKItemsStore> all;
    // The baselines' dictionary: a plain hash table.
    QHash<quint64, const TVKItem *> byId;
    std::shared_ptr<TVKInnerLibraryRegularListItem> list;
    QVariantMap raw;
    QByteArray archive;
};

const Fixture &fixture()
{
    static const Fixture f;
    return f;
}

// The archive's tree as libplist holds it, for the baseline's write.
struct PlistTree
{
    explicit PlistTree(const QByteArray &data)
    {
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    }
    ~PlistTree() { plist_free(node); }
    PlistTree(const PlistTree &) = delete;
    PlistTree &operator=(const PlistTree &) = delete;
    plist_t node = nullptr;
};

void BM_DecodeItemIds(benchmark::State &state)
{
    const Fixture &f = fixture();
    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] {
            benchmark::DoNotOptimize(
                TVKInnerLibraryRegularListItem::initWithRawPropertyListRepresentation(f.raw));
        });
        state.PauseTiming();
        addTimes(&baseline, [&] {
            plist_t node = nullptr;
            plist_from_bin(f.archive.constData(), uint32_t(f.archive.size()), &node);
            benchmark::DoNotOptimize(node);
            plist_free(node);
        });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ids"] = double(kItemCount);
}

void BM_EncodeItemIds(benchmark::State &state)
{
    const Fixture &f = fixture();
    const PlistTree tree(f.archive);
    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] { benchmark::DoNotOptimize(f.list->rawPropertyListRepresentation()); });
        state.PauseTiming();
        addTimes(&baseline, [&] {
            char *bytes = nullptr;
            uint32_t length = 0;
            plist_to_bin(tree.node, &bytes, &length);
            benchmark::DoNotOptimize(bytes);
            std::free(bytes);
        });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["bytes"] = double(f.archive.size());
}

void BM_ListItems(benchmark::State &state)
{
    const Fixture &f = fixture();
    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] { benchmark::DoNotOptimize(f.list->filterAllItems(*f.all, nullptr)); });
        state.PauseTiming();
        addTimes(&baseline, [&] {
            Items result;
            result.reserve(f.ids.size());
            for (const quint64 id : f.ids) {
                const auto found = f.byId.constFind(id);
                if (found != f.byId.constEnd()) {
                    result.push_back(found.value());
                }
            }
            benchmark::DoNotOptimize(result);
        });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
}

void BM_ListFolderOfTwoLists(benchmark::State &state)
{
    const Fixture &f = fixture();
    TVKInnerLibraryListFolderItem folder;
    folder.setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{
            f.list, std::make_shared<TVKInnerLibraryRegularListItem>(f.list->itemIds())}));
    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] { benchmark::DoNotOptimize(folder.filterAllItems(*f.all, nullptr)); });
        state.PauseTiming();
        addTimes(&baseline, [&] {
            std::unordered_set<const TVKItem *> seen;
            Items result;
            for (int list = 0; list < 2; ++list) {
                for (const quint64 id : f.ids) {
                    const auto found = f.byId.constFind(id);
                    if (found != f.byId.constEnd() && seen.insert(found.value()).second) {
                        result.push_back(found.value());
                    }
                }
            }
            benchmark::DoNotOptimize(result);
        });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
}

void BM_PaintSidebar(benchmark::State &state)
{
    constexpr int kRows = 200;
    constexpr int kPaints = 10;
    const auto stored = std::make_shared<TVKGeneralSidebarItemProtocol::Children>();
    for (int i = 0; i < kRows; ++i) {
        std::shared_ptr<TVKInnerLibraryStoredSidebarItem> item;
        if (i % 5 == 0) {
            item = std::make_shared<TVKInnerLibraryListFolderItem>();
        } else {
            item = std::make_shared<TVKInnerLibraryRegularListItem>();
        }
        item->setTitle(u"List number %1"_s.arg(i));
        stored->push_back(item);
    }
    TVKSidebarViewController sidebar([stored] { return stored; });
    sidebar.refreshListsGroupVisibility();
    sidebar.reloadSidebar();
    sidebar.expandGroupItems();
    QWidget *view = sidebar.view();
    view->resize(240, 880);
    view->show();
    QImage ours(view->size(), QImage::Format_ARGB32_Premultiplied);
    QImage plain(view->size(), QImage::Format_ARGB32_Premultiplied);
    // The baseline's rows: the titles and images of the rows in view, taken once.
    struct Row
    {
        QString title;
        QPixmap image;
    };
    std::vector<Row> rows;
    for (int row = 0; row * 22 < view->height() && row < kRows; ++row) {
        rows.push_back(
            {TVKInnerLibraryStoredSidebarItem::storedItem((*stored)[size_t(row)])->title(),
             TVKInnerLibraryStoredSidebarItem::imageNamed(
                 row % 5 == 0 ? u"NSFolder"_s : u"InnerLibraryRegularListItem"_s)});
    }
    Times oursTimes;
    Times plainTimes;
    double longestPaintMs = 0;
    double longestPaintCpuMs = 0;
    // The processor time of this thread, in milliseconds.
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double longestWaitMs = 0;
    const auto msSince
        = [](const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; };
    for (auto _ : state) {
        addTimes(&oursTimes, [&] {
            QElapsedTimer sinceReload;
            sinceReload.start();
            sidebar.reloadSidebar();
            for (int i = 0; i < kPaints; ++i) {
                QElapsedTimer painting;
                painting.start();
                const double cpuBefore = threadCpuMs();
                view->render(&ours);
                longestPaintMs = std::max(longestPaintMs, msSince(painting));
                longestPaintCpuMs = std::max(longestPaintCpuMs, threadCpuMs() - cpuBefore);
                if (i == 0) {
                    longestWaitMs = std::max(longestWaitMs, msSince(sinceReload));
                }
            }
        });
        addTimes(&plainTimes, [&] {
            for (int i = 0; i < kPaints; ++i) {
                QPainter painter(&plain);
                painter.fillRect(plain.rect(), Qt::white);
                int y = 0;
                for (const Row &row : rows) {
                    painter.drawPixmap(18, y + 3, row.image);
                    painter.drawText(QRect(38, y, 200, 22), Qt::AlignVCenter, row.title);
                    y += 22;
                }
            }
        });
    }
    state.counters["ratio"] = oursTimes.wall / plainTimes.wall;
    state.counters["paint_ms"] = longestPaintMs;
    state.counters["paint_cpu_ms"] = longestPaintCpuMs;
    state.counters["wait_ms"] = longestWaitMs;
    state.counters["max_stall_ms"] = longestWaitMs;
    std::printf("ratio=%.2f paint_ms=%.2f paint_cpu_ms=%.2f wait_ms=%.2f max_stall_ms=%.2f\n",
                oursTimes.wall / plainTimes.wall, longestPaintMs, longestPaintCpuMs, longestWaitMs,
                longestWaitMs);
}

} // namespace

BENCHMARK(BM_DecodeItemIds)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EncodeItemIds)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ListItems)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ListFolderOfTwoLists)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PaintSidebar)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // The sidebar is painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
