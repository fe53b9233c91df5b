// A user's roads through a library of 100,000 or 1,000,000 items (the benchmark's argument, the
// library of BenchUserLibrary.h) in its window offscreen, each printing one line with
// "wait_ms=" (the mean over the iterations, from the user's action to its result) and
// "max_stall_ms=" (the longest time the main thread stayed away from its event loop meanwhile,
// BenchStall.h):
//
// - delete: in the Library row narrowed by the filter field to 1,111 rows ("report 12" at 100,000
//   items, "report 123" at 1,000,000), every row selected with Ctrl+A and the Delete key answered
//   with "Delete", until the progress sheet has gone and the list shows the rest (none of which
//   passes the filter); each run deletes the next 1,111 ("report 13", "report 124", ...);
// - open: from the window's first showing (the controller made and the library looked at before,
//   untimed) until the item list has painted every row and the program is idle: no list work
//   pending and nothing left in the event loop;
// - import: 100 new files imported through the window's import entry (where they are, as when no
//   library folder is set up), until the import sheet has gone and the list shows them beside
//   the library's items;
// - quit: after one edit of an item's name through the undoable setter, the application's quit
//   decision, which closes every library window gracefully, until every file is written (the
//   decision returned). The decision holds the main thread throughout, with the window hidden
//   first: "max_stall_ms" is here the longest time until the window was hidden (the part a user
//   can feel), "windows_gone_ms" its mean, and "free_ms" the letting go of the closed library
//   that follows (which the program skips at its end: it hands the items to the end of the
//   process).
//
// With TAMSEL_BENCH_COMPETING_LOAD=1 every timed action runs beside busy threads, one per
// processor the process may use. Goals: max_stall_ms under 100 everywhere; the import shown
// within 1 s at 1,000,000 items; no wait that grows faster than the items.

#include "BenchStall.h"
#include "BenchUserLibrary.h"
#include "BenchWindows.h"
#include "app/TVKAppDelegate.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "platform/widgets/Sheet.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewController.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using benchitems::haveTypes;
using benchitems::kLargeCount;
using benchitems::kSmallCount;
using benchitems::registerAtSize;
using benchuserlibrary::fail;

TVKInnerLibraryViewController *innerOf(const TVKLibraryWindowController *controller)
{
    return qobject_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController());
}

TVKInnerLibraryItemsHelper *itemsOf(const TVKLibraryWindowController *controller)
{
    TVKInnerLibraryViewController *inner = innerOf(controller);
    return inner ? inner->innerLibraryItemsHelper() : nullptr;
}

size_t shownRows(const TVKLibraryWindowController *controller)
{
    const TVKInnerLibraryItemsHelper *items = itemsOf(controller);
    return items ? items->filteredAndSortedItemsPossiblySearchFiltered().size() : 0;
}

// The event loop turns until `done` holds and then once more; fails after ten minutes.
template<typename Done>
void turnUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (clock.elapsed() > 600000) {
            fail("the action does not end");
        }
    }
    QCoreApplication::processEvents();
}

// The figures of the timed runs of an action.
struct Figures
{
    benchstall::StallMeter stalls;
    double waitMs = 0;
    int runs = 0;

    // Times `act` and the event loop's turns until `done` holds.
    template<typename Act, typename Done>
    void time(Act act, Done done)
    {
        std::optional<benchstall::CompetingLoad> load;
        benchstall::competingLoadIfAsked(&load);
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        act();
        turnUntil(done);
        stalls.stop();
        waitMs += double(clock.nsecsElapsed()) / 1e6;
        ++runs;
    }

    // `maxStallMs`: the figure of an action that measures it itself.
    void report(benchmark::State &state, const std::string &name,
                std::optional<double> maxStallMs = std::nullopt) const
    {
        const double wait = runs ? waitMs / runs : 0;
        const double stall = maxStallMs.value_or(stalls.maxStallMs());
        state.counters["wait_ms"] = wait;
        state.counters["max_stall_ms"] = stall;
        state.counters["items"] = double(state.range(0));
        if (benchstall::competingLoadAsked()) {
            state.counters["competing_load"] = 1;
        }
        std::printf("%s/%lld: wait_ms=%.1f max_stall_ms=%.1f%s\n", name.c_str(),
                    static_cast<long long>(state.range(0)), wait, stall,
                    benchstall::competingLoadAsked() ? " competing_load=1" : "");
        std::fflush(stdout);
    }
};

void BM_OpenFromFirstShowing(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const int count = int(state.range(0));
    const std::unique_ptr<benchuserlibrary::LibraryCopy> copy
        = benchuserlibrary::userLibraryCopy(count);
    Figures figures;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TVKLibraryWindowController> controller
            = benchuserlibrary::libraryWindowController(copy->folder);
        benchuserlibrary::ListPaintWatcher watcher(count);
        qApp->installEventFilter(&watcher);
        state.ResumeTiming();
        figures.time([&] { controller->showWindow(); },
                     [&] {
                         const TVKInnerLibraryItemsHelper *items = itemsOf(controller.get());
                         return controller->isReady() && watcher.painted && items
                             && !items->listWorkIsPending();
                     });
        state.PauseTiming();
        qApp->removeEventFilter(&watcher);
        benchuserlibrary::closeDown(std::move(controller));
        state.ResumeTiming();
    }
    figures.report(state, "open");
}

// The list's table of the window of `controller`.
TVKListTableView *tableOf(const TVKLibraryWindowController *controller)
{
    TVKInnerLibraryViewController *inner = innerOf(controller);
    auto *list
        = inner ? dynamic_cast<TVKListViewController *>(inner->listViewController()) : nullptr;
    TVKListTableView *table = list ? list->listTableView() : nullptr;
    if (!table) {
        fail("the library window has no list");
    }
    return table;
}

// A fresh copy of the user's library, open in its window with every row listed.
struct OpenCopy
{
    std::unique_ptr<benchuserlibrary::LibraryCopy> copy;
    std::unique_ptr<TVKLibraryWindowController> controller;
};

OpenCopy openCopy(int count)
{
    OpenCopy open;
    open.copy = benchuserlibrary::userLibraryCopy(count);
    open.controller = benchuserlibrary::openUntilListed(open.copy->folder, count);
    return open;
}

// A key pressed and released in `widget`.
void pressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }
}

void BM_DeleteFilteredRows(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const int count = int(state.range(0));
    OpenCopy open = openCopy(count);
    std::unique_ptr<TVKLibraryWindowController> &controller = open.controller;
    TVKInnerLibraryItemsHelper *items = itemsOf(controller.get());
    TVKListTableView *table = tableOf(controller.get());
    QLineEdit *search = controller->libraryToolbarHelper()->searchField();
    const auto settled = [&] { return !items->listWorkIsPending(); };
    Figures figures;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search->setText(u"report "_s + QString::number((count >= kLargeCount ? 123 : 12) + run++));
        turnUntil(settled);
        const size_t chosen = shownRows(controller.get());
        const size_t before = items->allItemsSet().size();
        if (chosen != 1111) {
            fail("the filter does not choose 1,111 rows");
        }
        table->setFocus();
        pressKey(table, Qt::Key_A, Qt::ControlModifier);
        turnUntil(settled);
        pressKey(table, Qt::Key_Delete);
        QAbstractButton *deleteButton = nullptr;
        turnUntil([&] {
            auto *box = qobject_cast<QMessageBox *>(
                platform::widgets::Sheet::attachedSheet(controller->window()));
            for (QAbstractButton *button : box ? box->buttons() : QList<QAbstractButton *>()) {
                if (button->text() == u"Delete"_s && box->isVisible()) {
                    deleteButton = button;
                }
            }
            return deleteButton != nullptr;
        });
        state.ResumeTiming();
        figures.time([&] { deleteButton->click(); },
                     [&] {
                         return !platform::widgets::Sheet::attachedSheet(controller->window())
                             && !items->listWorkIsPending() && shownRows(controller.get()) == 0
                             && items->allItemsSet().size() == before - chosen;
                     });
        state.PauseTiming();
        search->clear();
        turnUntil(settled);
        state.ResumeTiming();
    }
    figures.report(state, "delete");
    benchuserlibrary::closeDown(std::move(controller));
}

// A folder of `count` new small files, named after `run` so that no two runs import the same.
QStringList newFiles(const QString &folder, int run, int count)
{
    QStringList urls;
    for (int i = 0; i < count; ++i) {
        const QString path = u"%1/Minutes %2-%3.txt"_s.arg(folder).arg(run).arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("minutes") <= 0) {
            fail("the files to import cannot be written");
        }
        urls.append(path);
    }
    return urls;
}

void BM_ImportHundredFiles(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const int count = int(state.range(0));
    OpenCopy open = openCopy(count);
    std::unique_ptr<TVKLibraryWindowController> &controller = open.controller;
    QTemporaryDir files;
    Figures figures;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList urls = newFiles(files.path(), run++, 100);
        const size_t before = itemsOf(controller.get())->allItemsSet().size();
        state.ResumeTiming();
        figures.time([&] { controller->importFilesAfterPotentiallyAskingForLibraryFolder(urls); },
                     [&] {
                         const TVKInnerLibraryItemsHelper *items = itemsOf(controller.get());
                         return !platform::widgets::Sheet::attachedSheet(controller->window())
                             && items->allItemsSet().size() == before + 100
                             && shownRows(controller.get()) == before + 100
                             && !items->listWorkIsPending();
                     });
    }
    figures.report(state, "import");
    benchuserlibrary::closeDown(std::move(controller));
}

// Sees when the window it watches is hidden.
struct HideWatcher final : QObject
{
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && hiddenAtMs < 0) {
            hiddenAtMs = double(clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }

    QElapsedTimer clock;
    double hiddenAtMs = -1;
};

void BM_QuitAfterOneEdit(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const int count = int(state.range(0));
    TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
    if (!openSet) {
        fail("there is no set of open libraries");
    }
    Figures figures;
    double windowsGoneMs = 0;
    double longestWindowsGoneMs = 0;
    double freeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<benchuserlibrary::LibraryCopy> copy
            = benchuserlibrary::userLibraryCopy(count);
        TVKLibraryWindowController *controller
            = benchuserlibrary::openUntilListed(copy->folder, count).release();
        openSet->addLibraryWindowController(controller);
        TVKInnerLibraryItemsHelper *items = itemsOf(controller);
        const quint64 first = items->allItemsSet().itemIdAt(items->allItemsSet().rows().front());
        items->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
            u"Edited once"_s, {first}, u"name"_s);
        TVKAppDelegate delegate(nullptr);
        state.ResumeTiming();
        figures.time(
            [&] {
                const QPointer<QMainWindow> window = controller->window();
                HideWatcher watcher;
                watcher.clock.start();
                window->installEventFilter(&watcher);
                if (delegate.applicationShouldTerminate()
                    != platform::ApplicationDelegate::TerminateReply::Now) {
                    fail("the quit was refused");
                }
                if (window) {
                    window->removeEventFilter(&watcher);
                }
                windowsGoneMs += watcher.hiddenAtMs;
                longestWindowsGoneMs = std::max(longestWindowsGoneMs, watcher.hiddenAtMs);
            },
            [] { return true; });
        state.PauseTiming();
        if (!controller->isClosed()) {
            fail("the library is still open");
        }
        QElapsedTimer freeing;
        freeing.start();
        openSet->removeLibraryWindowController(controller);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        freeMs += double(freeing.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["windows_gone_ms"] = windowsGoneMs / double(state.iterations());
    state.counters["free_ms"] = freeMs / double(state.iterations());
    // The quit decision holds the main thread until everything is written, the window hidden
    // first: what a user can feel is the time until the window went.
    figures.report(state, "quit", longestWindowsGoneMs);
}

void registerBenchmarks()
{
    for (const int count : {kSmallCount, kLargeCount}) {
        const bool large = count == kLargeCount;
        registerAtSize("BM_DeleteFilteredRows", BM_DeleteFilteredRows, count, large ? 3 : 5);
        registerAtSize("BM_OpenFromFirstShowing", BM_OpenFromFirstShowing, count, large ? 3 : 5);
        registerAtSize("BM_ImportHundredFiles", BM_ImportHundredFiles, count, large ? 3 : 5);
        registerAtSize("BM_QuitAfterOneEdit", BM_QuitAfterOneEdit, count, large ? 3 : 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchwindows::main(argc, argv, registerBenchmarks);
}
