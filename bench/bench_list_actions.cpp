// The refresh of file-system attributes over a large selection, as the list actions run it:
// 100,000 or 1,000,000 items (the benchmark's argument) over 1,000 small files, in slices of 50
// behind the progress sheet (threshold 150), each slice reading its files' attributes on the
// runner's thread and setting them on the main thread. The baseline, in the same iteration, is one
// plain main-thread loop of the same reads and setters. "wait_ms" is ours from the call to its
// completion, which takes in the spinner's graceful stop (at least one whole turn, then up to one
// more until the shading is back at the start); "ratio=" is that over the baseline; "work_ratio="
// is ours up to the last slice's changes over the baseline; "max_stall_ms" is the longest time the
// main thread stayed away from its event loop during our run (BenchStall.h).

#include "BenchLibrary.h"
#include "BenchStall.h"

#include "actions/list/TVKListActionBatchRunner.h"
#include "platform/Error.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using benchlibrary::addTimes;
using benchlibrary::Times;

namespace {

constexpr int kFiles = 1000;

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < kFiles; ++i) {
            QFile file(folder.filePath(u"file %1.txt"_s.arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(64 + i % 100, 'x'));
        }
        window.resize(800, 600);
        window.show();
    }

    // Items pointing at the files in turn, with attributes that the refresh changes.
    std::vector<std::shared_ptr<TVKItem>> makeItems(int count) const
    {
        std::vector<std::shared_ptr<TVKItem>> items;
        items.reserve(size_t(count));
        const TVKItemText sharedFolder = TVKItem::sharedText(folder.path());
        for (int i = 0; i < count; ++i) {
            TVKItem::StoredValues values;
            values.itemId = quint64(i + 1);
            values.name = u"Item %1"_s.arg(i);
            values.sharedLastResolvedFilePath = sharedFolder;
            values.lastResolvedFileName = u"file %1.txt"_s.arg(i % kFiles);
            items.push_back(std::make_shared<TVKItem>(std::move(values)));
        }
        return items;
    }

    QString pathOf(const TVKItem &item) const
    {
        return item.lastResolvedFilePath() + u'/' + item.lastResolvedFileName();
    }

    QTemporaryDir folder;
    QMainWindow window;
};

std::unique_ptr<Fixture> theFixture;

void BM_RefreshOfALargeSelection(benchmark::State &state)
{
    if (!theFixture) {
        theFixture = std::make_unique<Fixture>();
    }
    Fixture &fixture = *theFixture;
    const int count = int(state.range(0));
    benchstall::StallMeter stalls;
    Times ours;
    Times plain;
    double workMs = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<TVKItem>> items = fixture.makeItems(count);
        QElapsedTimer sinceStart;
        qint64 lastApplyNs = 0;
        addTimes(&ours, [&] {
            QEventLoop loop;
            sinceStart.start();
            stalls.start();
            std::vector<TVKItem *> addresses;
            for (const std::shared_ptr<TVKItem> &item : items) {
                addresses.push_back(item.get());
            }
            TVKListActionBatchRunner::runBatchesOverItems(
                &fixture.window, std::move(addresses),
                [&fixture, &sinceStart, &lastApplyNs](std::span<TVKItem *const> slice,
                                                      std::function<void()> *apply,
                                                      platform::Error *error) {
                    std::vector<std::pair<TVKItem *, TVKFileSystemAttributes>> read;
                    read.reserve(slice.size());
                    for (TVKItem *item : slice) {
                        auto attributes
                            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
                                fixture.pathOf(*item), error);
                        if (!attributes) {
                            return false;
                        }
                        read.emplace_back(item, std::move(*attributes));
                    }
                    *apply = [read = std::move(read), &sinceStart, &lastApplyNs] {
                        for (const auto &[item, attributes] : read) {
                            item->setFileSystemAttributes(attributes);
                            item->setLastResolvedExistenceStatus(true);
                        }
                        lastApplyNs = sinceStart.nsecsElapsed();
                    };
                    return true;
                },
                50, 150, u"Refreshing file system attributes…"_s, [&loop] { loop.quit(); });
            loop.exec();
            stalls.stop();
        });
        workMs += double(lastApplyNs) / 1e6;
        std::vector<std::shared_ptr<TVKItem>> baselineItems = fixture.makeItems(count);
        addTimes(&plain, [&] {
            for (const std::shared_ptr<TVKItem> &item : baselineItems) {
                const auto attributes
                    = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
                        fixture.pathOf(*item), nullptr);
                if (attributes) {
                    item->setFileSystemAttributes(*attributes);
                    item->setLastResolvedExistenceStatus(true);
                }
            }
        });
    }
    const double workRatio = workMs / 1e3 / plain.wall;
    state.counters["ratio"] = ours.wall / plain.wall;
    state.counters["work_ratio"] = workRatio;
    state.counters["wait_ms"] = ours.wall / double(state.iterations()) * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["items"] = count;
}
BENCHMARK(BM_RefreshOfALargeSelection)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshOfALargeSelection)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir base;
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString folder = base.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
    QApplication application(argc, argv);
    platform::widgets::WindowEvents::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
