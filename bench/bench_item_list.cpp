// The item list of a library of 100,000 or 1,000,000 items (the benchmark's first argument; two
// text attributes, Notes and Keywords, and a number attribute, Rating), in a library window
// offscreen, its table 1200 by 800 with five columns (name, date added, the two texts, the
// number). Each benchmark times an action of the user's, sent as the window system sends it (the
// mouse or key events to the widget under them), and prints one line with:
//
// - wait_ms: from the action until its result is painted, the mean of the iterations;
// - max_stall_ms: the longest time from the action on that the main thread was away from its
//   event loop, the longest of the iterations (a window that does not answer meanwhile;
//   BenchStall.h);
// - ratio: where the benchmark has a baseline, wait_ms over the baseline's time.
//
// A baseline is the fastest plain way to the same result on this machine: a std::vector of plain
// structs read from the same rows, the work divided among one std::thread per processor where it
// divides, and the visible rows' texts drawn with QPainter into an image of the table's size. A
// ratio is a goal only for the actions that take 50 ms or more at 1,000,000 items; the others
// print theirs for the record.
//
// The window, its inner library controller, the list controller and their observers are the
// program's own: each run is the work a user's action sets off, the saved sort order and the
// refresh of the bottom bar and the right pane included. The benchmarks of the smaller library
// run first: the window over the larger one replaces it.
//
// Set TAMSEL_BENCH_IMAGE_FOLDER to a folder to keep the last picture of each side there,
// TAMSEL_BENCH_COMPETING_LOAD=1 to time every action beside busy threads, one per processor the
// process may use (BenchStall.h), and TAMSEL_BENCH_SYNCHRONOUS_LIST=1 to have the list sort and
// filter on the main thread at every size, as it did before its work went to the background (the
// figures to compare with). To see where a timed action spends its time, profile only the timed
// part (each stall over 40 ms is then printed with the span to hand `perf report --time`):
//   mkfifo /tmp/perf.ctl && TAMSEL_BENCH_PERF_CONTROL=/tmp/perf.ctl perf record -k CLOCK_MONOTONIC
//   -g -D -1 --control fifo:/tmp/perf.ctl bench_item_list --benchmark_filter=...

#include "BenchItems.h"
#include "BenchStall.h"
#include "BenchWindows.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Collation.h"
#include "platform/widgets/Sheet.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/list/TVKListCellsDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewController.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringMatcher>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace benchitems;
using benchlibrary::addTimes;
using benchlibrary::Times;

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kSelectedCount = 1000;
// The selected rows before a click on a header: a block that the sort scatters.
constexpr int kFirstSelectedRow = 500;
// The smart list's condition: names that contain it, about one in nine.
const QString kSmartListText = u"report 9"_s;

QImage blankImage()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Counts the paintings of the widget that it filters.
struct PaintCounter final : QObject
{
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "benchmark: %s\n", what);
    std::abort();
}

QVariantMap shownColumn(const QString &identifier, int width)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, false}, {u"width"_s, qint64(width)}};
}

QVariantList sortOrder(const QString &key, bool ascending)
{
    return {QVariantMap{{u"key"_s, key}, {u"ascending"_s, ascending}}};
}

// Whether the list has work under way in the background. A program without such work (the one
// before it, which these benchmarks also measure) finishes every action before it returns.
template<typename Helper>
bool listWorkIsPending(const Helper &items)
{
    if constexpr (requires { items.listWorkIsPending(); }) {
        return items.listWorkIsPending();
    } else {
        return false;
    }
}

// Sends every sort and search of the list through the synchronous path.
template<typename Helper>
void keepListWorkOnTheMainThread(Helper &items)
{
    if constexpr (requires { items.setBackgroundThreshold(std::size_t(0)); }) {
        items.setBackgroundThreshold(std::numeric_limits<std::size_t>::max());
    }
}

// The rows that a selection model holds selected (its ranges span whole rows).
qsizetype selectedRowCount(const QItemSelectionModel *selection)
{
    qsizetype rows = 0;
    for (const QItemSelectionRange &range : selection->selection()) {
        rows += range.left() == 0 ? range.height() : 0;
    }
    return rows;
}

// --- Timing of an action
// -------------------------------------------------------------------------------------

// With TAMSEL_BENCH_PERF_CONTROL naming the control FIFO of a `perf record --control
// fifo:<path> -D -1`, perf counts only while an action is timed: `command` is "enable" or
// "disable".
void tellPerf(const char *command)
{
    static FILE *const control = [] {
        const char *path = std::getenv("TAMSEL_BENCH_PERF_CONTROL");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    if (control) {
        std::fprintf(control, "%s\n", command);
        std::fflush(control);
    }
}

// The figures of a benchmark's runs of an action.
struct ActionFigures
{
    double waitMs = 0;
    int runs = 0;
    benchstall::StallMeter stalls;

    // `act` sends the user's events, then the event loop turns until `done` holds, and once
    // more to paint what changed; the time of all of it is one run's wait.
    template<typename Act, typename Done>
    void time(Act act, Done done)
    {
        std::optional<benchstall::CompetingLoad> load;
        benchstall::competingLoadIfAsked(&load);
        QElapsedTimer clock;
        clock.start();
        tellPerf("enable");
        stalls.start();
        act();
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (clock.elapsed() > 600000) {
                fail("the action does not end");
            }
        }
        QCoreApplication::processEvents();
        stalls.stop();
        tellPerf("disable");
        waitMs += double(clock.nsecsElapsed()) / 1e6;
        ++runs;
    }

    double meanWaitMs() const { return runs ? waitMs / runs : 0; }

    // The counters and the line of the benchmark `name`; the ratio when there is a baseline.
    void report(benchmark::State &state, const char *name, const Times *baseline = nullptr) const
    {
        if (benchstall::competingLoadAsked()) {
            state.counters["competing_load"] = 1;
        }
        state.counters["wait_ms"] = meanWaitMs();
        state.counters["max_stall_ms"] = stalls.maxStallMs();
        if (baseline && baseline->wall > 0) {
            const double ratio = meanWaitMs() / 1000 / (baseline->wall / std::max(1, runs));
            state.counters["ratio"] = ratio;
            std::printf("%s: wait_ms=%.1f max_stall_ms=%.1f ratio=%.2f\n", name, meanWaitMs(),
                        stalls.maxStallMs(), ratio);
        } else {
            std::printf("%s: wait_ms=%.1f max_stall_ms=%.1f\n", name, meanWaitMs(),
                        stalls.maxStallMs());
        }
        std::fflush(stdout);
    }
};

// --- The library window
// --------------------------------------------------------------------------------------

// A library window over the shared library's items, with the five columns stored as the Library
// row's layout, as the user would have left them, and a smart list.
struct List
{
    explicit List(int count) : itemCount(count)
    {
        const QString folder = home.filePath(u"Bench List.tqlib"_s);
        if (!copyAsLibraryFolder(library(itemCount), folder, u"Bench List"_s)) {
            fail("the library cannot be made");
        }
        platform::Error error;
        controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        if (!controller) {
            fail("the library does not open");
        }
        controller->showWindow();
        QElapsedTimer waited;
        waited.start();
        while (!controller->isReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (waited.elapsed() > 120000) {
                fail("the library window is not ready");
            }
        }
        inner = dynamic_cast<TVKInnerLibraryViewController *>(
            controller->innerLibraryViewController());
        list = inner ? dynamic_cast<TVKListViewController *>(inner->listViewController()) : nullptr;
        sidebar = inner ? dynamic_cast<TVKSidebarViewController *>(inner->sidebarViewController())
                        : nullptr;
        if (!list || !sidebar || !list->listTableView()) {
            fail("the library window has no list");
        }
        table = list->listTableView();
        columns = table->columns();
        if (!inner->innerLibraryPreferencesHelper()->setMainTableViewLayouts(
                {{TVKSidebarLibraryItem::kIdentifier,
                  QVariantList{shownColumn(TVKItemKeys::name, 250),
                               shownColumn(TVKItemKeys::dateAdded, 150), shownColumn(kNotes, 300),
                               shownColumn(kKeywords, 250), shownColumn(kRating, 100)}}},
                &error)) {
            fail("the layout cannot be stored");
        }
        auto names = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
        names->setRightHandSide(kSmartListText);
        auto filter = std::make_shared<TVKCompoundItemFilter>();
        filter->subfilters() = {names};
        smartList = std::make_shared<TVKInnerLibrarySmartListItem>(filter);
        inner->storedSidebarItemsArray()->push_back(smartList);
        sidebar->refreshListsGroupVisibility();
        sidebar->reloadSidebar();
        sidebar->expandGroupItems();
        // The window grown until its table is as large as the benchmark's picture.
        QMainWindow *window = controller->window();
        window->resize(window->size() + QSize(kWidth, kHeight) - table->size());
        QCoreApplication::processEvents();
        window->resize(window->size() + QSize(kWidth, kHeight) - table->size());
        table->viewport()->installEventFilter(&paints);
        if (qEnvironmentVariableIntValue("TAMSEL_BENCH_SYNCHRONOUS_LIST") != 0) {
            keepListWorkOnTheMainThread(*items());
        }
        storeSortOrder(TVKItemKeys::dateAdded, false);
        showLibraryItem();
        settle();
        if (shown().size() != size_t(itemCount)) {
            fail("the list does not show the library");
        }
    }

    TVKInnerLibraryItemsHelper *items() const { return inner->innerLibraryItemsHelper(); }
    const Items &shown() const { return items()->filteredAndSortedItemsPossiblySearchFiltered(); }
    bool workPending() const { return listWorkIsPending(*items()); }

    // The event loop until the list's work is done and its result painted.
    void settle()
    {
        while (workPending()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QCoreApplication::processEvents();
    }

    // The stored sort order of the Library row and of the smart list (a click on a header stores
    // another one for the row that is shown).
    void storeSortOrder(const QString &key, bool ascending)
    {
        platform::Error error;
        if (!inner->innerLibraryPreferencesHelper()->setMainTableViewSortDescriptorRepresentations(
                {{TVKSidebarLibraryItem::kIdentifier, sortOrder(key, ascending)},
                 {TVKGeneralSidebarItemProtocol::sidebarItemKey(smartList.get()),
                  sortOrder(TVKItemKeys::dateAdded, false)}},
                &error)) {
            fail("the sort order cannot be stored");
        }
    }

    // The sidebar tells that its Library row is selected.
    void showLibraryItem()
    {
        sidebar->postSidebarSelectionChangedNotificationWithItem(sidebar->libraryItem());
    }

    // The Library row, newest first, with every row selected.
    void showEverythingSelected()
    {
        storeSortOrder(TVKItemKeys::dateAdded, false);
        showLibraryItem();
        settle();
        table->selectAll();
        settle();
    }

    // A press and a release over the middle of a column's header.
    void clickHeader(int column)
    {
        QHeaderView *header = columns->header();
        const QPointF point(header->sectionViewportPosition(column)
                                + header->sectionSize(column) / 2,
                            header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, point, header->viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point,
                            header->viewport()->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &release);
    }

    // A key pressed and released in the list.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers);
            QCoreApplication::sendEvent(table, &event);
        }
    }

    QLineEdit *searchField() const { return controller->libraryToolbarHelper()->searchField(); }

    // The question sheet of the window, once it shows.
    QMessageBox *shownQuestion() const
    {
        auto *box = qobject_cast<QMessageBox *>(
            platform::widgets::Sheet::attachedSheet(controller->window()));
        return box && box->isVisible() ? box : nullptr;
    }

    // The table as it is shown, for a person to look at.
    QImage picture()
    {
        QImage image = blankImage();
        table->render(&image);
        return image;
    }

    int itemCount;
    QTemporaryDir home;
    std::unique_ptr<TVKLibraryWindowController> controller;
    TVKInnerLibraryViewController *inner = nullptr;
    TVKListViewController *list = nullptr;
    TVKSidebarViewController *sidebar = nullptr;
    TVKListTableView *table = nullptr;
    TVKListTableColumnSet *columns = nullptr;
    std::shared_ptr<TVKInnerLibrarySmartListItem> smartList;
    PaintCounter paints;
};

// Made by the first benchmark of its size that runs; gone before the application object.
std::unique_ptr<List> theList;

void closeList()
{
    if (theList) {
        theList->settle();
        theList->controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
    theList.reset();
}

List &list(int itemCount)
{
    if (!theList || theList->itemCount != itemCount) {
        closeList();
        theList = std::make_unique<List>(itemCount);
    }
    return *theList;
}

// --- Baseline
// ------------------------------------------------------------------------------------------

// Runs body(begin, end) over [0, count) in one consecutive share per processor, each on a
// std::thread of its own.
template<typename Body>
void onAllThreads(size_t count, const Body &body)
{
    const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    std::vector<std::thread> running;
    running.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        running.emplace_back(
            [&body, count, threads, t] { body(count * t / threads, count * (t + 1) / threads); });
    }
    for (std::thread &thread : running) {
        thread.join();
    }
}

// The indices [0, count) in the stable order of `before`: a stable sort of one share per
// thread, then pairs of shares merged, on as many threads as there are pairs, until one is left.
template<typename Before>
std::vector<quint32> parallelStableOrder(size_t count, const Before &before)
{
    std::vector<quint32> order(count);
    std::iota(order.begin(), order.end(), quint32(0));
    const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    std::vector<size_t> bounds;
    for (size_t t = 0; t <= threads; ++t) {
        bounds.push_back(count * t / threads);
    }
    onAllThreads(threads, [&](size_t first, size_t last) {
        for (size_t t = first; t < last; ++t) {
            std::stable_sort(order.begin() + qsizetype(bounds[t]),
                             order.begin() + qsizetype(bounds[t + 1]), before);
        }
    });
    std::vector<quint32> merged(count);
    while (bounds.size() > 2) {
        const size_t pairs = (bounds.size() - 1) / 2;
        std::vector<std::thread> running;
        for (size_t p = 0; p < pairs; ++p) {
            running.emplace_back([&, p] {
                const auto at
                    = [](std::vector<quint32> &v, size_t i) { return v.begin() + qsizetype(i); };
                std::merge(at(order, bounds[2 * p]), at(order, bounds[2 * p + 1]),
                           at(order, bounds[2 * p + 1]), at(order, bounds[2 * p + 2]),
                           at(merged, bounds[2 * p]), before);
            });
        }
        for (std::thread &thread : running) {
            thread.join();
        }
        std::vector<size_t> next;
        for (size_t p = 0; p <= pairs; ++p) {
            next.push_back(bounds[2 * p]);
        }
        if ((bounds.size() - 1) % 2 == 1) {
            // The odd share out keeps its place.
            std::copy(order.begin() + qsizetype(bounds[bounds.size() - 2]), order.end(),
                      merged.begin() + qsizetype(bounds[bounds.size() - 2]));
            next.push_back(bounds.back());
        }
        order.swap(merged);
        bounds = std::move(next);
    }
    return order;
}

// The texts of the five columns, from the raw values, as a plain program would write them.
struct Painter
{
    explicit Painter(const List &list)
        : font(list.table->font())
        , top(list.columns->header()->height())
        , rowHeight(list.table->verticalHeader()->defaultSectionSize())
        , rows(list.table->viewport()->height() / rowHeight + 1)
    {
        for (const QString &identifier :
             {TVKItemKeys::name, TVKItemKeys::dateAdded, kNotes, kKeywords, kRating}) {
            widths.push_back(list.columns->width(list.columns->indexOfIdentifier(identifier)));
        }
    }

    QImage paint(const std::vector<const PlainItem *> &shown) const
    {
        QImage image = blankImage();
        QPainter painter(&image);
        painter.setFont(font);
        const int count = std::min(rows, int(shown.size()));
        for (int row = 0; row < count; ++row) {
            const PlainItem &item = *shown[size_t(row)];
            const QString texts[] = {
                item.name,
                locale.toString(QDateTime::fromMSecsSinceEpoch(
                                    qint64(std::llround(item.dateAdded * 1000.0)), QTimeZone::utc())
                                    .toLocalTime(),
                                QLocale::ShortFormat),
                item.notes,
                item.keywords,
                QString::number(item.rating, 'g', QLocale::FloatingPointShortest),
            };
            int x = 0;
            for (size_t column = 0; column < widths.size(); ++column) {
                painter.drawText(QRect(x, top + row * rowHeight, widths[column], rowHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, texts[column]);
                x += widths[column];
            }
        }
        return image;
    }

    QFont font;
    QLocale locale;
    int top;
    int rowHeight;
    int rows;
    std::vector<int> widths;
};

// The columns that a click on a header sorts by, as the baseline orders their values.
enum class SortColumn { Name, DateAdded, Keywords, Rating };

const QString &identifierOf(SortColumn column)
{
    static const QString identifiers[]
        = {TVKItemKeys::name, TVKItemKeys::dateAdded, kKeywords, kRating};
    return identifiers[int(column)];
}

// The structs of `plain` in the order of one column (the values of each column are distinct:
// no ties to break), their keys made in parallel, collation keys of the texts.
std::vector<const PlainItem *> sortedBy(const std::vector<const PlainItem *> &plain,
                                        SortColumn column, bool ascending)
{
    std::vector<quint32> order;
    if (column == SortColumn::Name || column == SortColumn::Keywords) {
        std::vector<platform::Collation::SortKey> keys(plain.size());
        onAllThreads(plain.size(), [&](size_t first, size_t last) {
            const platform::Collation collation;
            for (size_t i = first; i < last; ++i) {
                keys[i] = collation.sortKey(column == SortColumn::Name ? plain[i]->name
                                                                       : plain[i]->keywords);
            }
        });
        order = parallelStableOrder(plain.size(), [&](quint32 a, quint32 b) {
            const int compared = keys[a].compare(keys[b]);
            return ascending ? compared < 0 : compared > 0;
        });
    } else {
        std::vector<double> keys(plain.size());
        onAllThreads(plain.size(), [&](size_t first, size_t last) {
            for (size_t i = first; i < last; ++i) {
                keys[i] = column == SortColumn::Rating ? plain[i]->rating : plain[i]->dateAdded;
            }
        });
        order = parallelStableOrder(plain.size(), [&](quint32 a, quint32 b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    }
    std::vector<const PlainItem *> sorted(plain.size());
    onAllThreads(plain.size(), [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            sorted[i] = plain[order[i]];
        }
    });
    return sorted;
}

// The structs of `shown` that pass `admits`, in their order: tested and gathered per thread.
template<typename Admits>
std::vector<const PlainItem *> parallelFiltered(const std::vector<const PlainItem *> &shown,
                                                const Admits &admits)
{
    const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    std::vector<std::vector<const PlainItem *>> found(threads);
    onAllThreads(threads, [&](size_t first, size_t last) {
        for (size_t t = first; t < last; ++t) {
            const size_t end = shown.size() * (t + 1) / threads;
            for (size_t i = shown.size() * t / threads; i < end; ++i) {
                if (admits(*shown[i])) {
                    found[t].push_back(shown[i]);
                }
            }
        }
    });
    std::vector<const PlainItem *> all;
    for (const std::vector<const PlainItem *> &share : found) {
        all.insert(all.end(), share.cbegin(), share.cend());
    }
    return all;
}

// The baseline's filter: the structs of `shown` that hold `text`, tested as our search tests.
std::vector<const PlainItem *> searched(const std::vector<const PlainItem *> &shown,
                                        const QString &text)
{
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    return parallelFiltered(shown, [&matcher](const PlainItem &item) {
        const auto contains = [&matcher](const QString &field) {
            return !field.isEmpty() && matcher.indexIn(field) >= 0;
        };
        return contains(item.name) || contains(item.fileName) || contains(item.filePath)
            || contains(item.notes) || contains(item.keywords);
    });
}

// The baseline's structs in load order and newest first, and its painter.
struct Plain
{
    explicit Plain(const List &list) : items(rawLoad(library(list.itemCount))), painter(list)
    {
        for (const PlainItem &item : items) {
            loadOrder.push_back(&item);
        }
        newestFirst = sortedBy(loadOrder, SortColumn::DateAdded, false);
    }

    std::vector<PlainItem> items;
    std::vector<const PlainItem *> loadOrder;
    std::vector<const PlainItem *> newestFirst;
    Painter painter;
};

// The last pictures of both sides when they are asked for.
void savePictures(const std::pair<QImage, QImage> &pictures, const char *name)
{
    const QString folder = qEnvironmentVariable("TAMSEL_BENCH_IMAGE_FOLDER");
    if (!folder.isEmpty()) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        pictures.first.save(path + u"-ours.png"_s);
        pictures.second.save(path + u"-baseline.png"_s);
    }
}

void expectSameRows(const std::vector<const PlainItem *> &plain, const Items &ours)
{
    if (!std::equal(plain.cbegin(), plain.cend(), ours.cbegin(), ours.cend(),
                    [](const PlainItem *a, const std::shared_ptr<TVKItem> &b) {
                        return quint64(a->itemId) == b->itemId();
                    })) {
        fail("the list and the baseline show different rows");
    }
}

// "<benchmark>/<item count>[/<more>]", the name of a benchmark's line.
std::string lineName(const char *name, const benchmark::State &state, int ranges = 1)
{
    std::string line = name;
    for (int i = 0; i < ranges; ++i) {
        line += '/' + std::to_string(state.range(i));
    }
    return line;
}

// --- Benchmarks
// ----------------------------------------------------------------------------------------

// Times: from the sidebar's selection of the Library row (the list emptied beforehand) until the
// list is painted, sorted by its stored order, date added, newest first. Baseline: a copy of the
// structs sorted by date added on all threads, painted.
void BM_ShowLibraryItem(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    ActionFigures ours;
    Times baseline;
    QImage baselineImage;
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    for (auto _ : state) {
        state.PauseTiming();
        l.items()->filterAndSortForItem(nullptr, {});
        l.list->reloadTableView();
        l.settle();
        state.ResumeTiming();
        ours.time([&] { l.showLibraryItem(); }, [&] { return !l.workPending(); });
        state.PauseTiming();
        expectSameRows(plain.newestFirst, l.shown());
        addTimes(&baseline, [&] {
            const std::vector<const PlainItem *> copy = plain.loadOrder;
            baselineImage = plain.painter.paint(sortedBy(copy, SortColumn::DateAdded, false));
        });
        state.ResumeTiming();
    }
    ours.report(state, lineName("show", state).c_str(), &baseline);
    savePictures({l.picture(), baselineImage}, "show");
}

// Times: a click on the header of a column (the second argument, a SortColumn) with 1,000 rows
// selected (fourth argument 0) or every row (1), until the list is painted in its new order with
// the same items selected at their new rows. Third argument 0: the list was sorted by another
// column, the click sorts ascending; 1: the list was sorted by this column, ascending, and the
// click turns it descending. Baseline:
// the same sort of the shown structs on all threads (collation keys of texts made in parallel,
// a parallel merge sort), the selected structs' new rows, the picture.
void BM_SortByHeaderClick(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    const auto column = SortColumn(state.range(1));
    const bool turnsDescending = state.range(2) != 0;
    // With every row selected (after Ctrl+A), or a block of kSelectedCount.
    const bool everyRow = state.range(3) != 0;
    const QString &identifier = identifierOf(column);
    const int clicked = l.columns->indexOfIdentifier(identifier);
    // The stored order before the click, and the structs in it.
    const QString before = turnsDescending ? identifier
        : column == SortColumn::DateAdded  ? TVKItemKeys::name
                                           : TVKItemKeys::dateAdded;
    const bool beforeAscending = turnsDescending || column == SortColumn::DateAdded;
    const SortColumn beforeColumn = turnsDescending ? column
        : column == SortColumn::DateAdded           ? SortColumn::Name
                                                    : SortColumn::DateAdded;
    const std::vector<const PlainItem *> shownBefore
        = sortedBy(plain.loadOrder, beforeColumn, beforeAscending);
    QList<quint64> selectedBefore;
    for (int row = everyRow ? 0 : kFirstSelectedRow;
         row < (everyRow ? l.itemCount : kFirstSelectedRow + kSelectedCount); ++row) {
        selectedBefore.append(quint64(row));
    }
    ActionFigures ours;
    Times baseline;
    QImage baselineImage;
    for (auto _ : state) {
        state.PauseTiming();
        l.storeSortOrder(before, beforeAscending);
        l.showLibraryItem();
        l.settle();
        expectSameRows(shownBefore, l.shown());
        l.list->selectTableViewRowIndexes(selectedBefore);
        l.settle();
        state.ResumeTiming();
        ours.time([&] { l.clickHeader(clicked); }, [&] { return !l.workPending(); });
        state.PauseTiming();
        std::vector<const PlainItem *> sorted;
        std::vector<quint64> rows;
        addTimes(&baseline, [&] {
            std::vector<char> selected(plain.items.size(), 0);
            for (const quint64 row : selectedBefore) {
                selected[size_t(shownBefore[row] - plain.items.data())] = 1;
            }
            sorted = sortedBy(shownBefore, column, !turnsDescending);
            for (size_t row = 0; row < sorted.size(); ++row) {
                if (selected[size_t(sorted[row] - plain.items.data())]) {
                    rows.push_back(row);
                }
            }
            baselineImage = plain.painter.paint(sorted);
        });
        expectSameRows(sorted, l.shown());
        if (l.list->selectedTableViewRowIndexes() != QList<quint64>(rows.cbegin(), rows.cend())) {
            fail("the list did not keep its selection");
        }
        state.ResumeTiming();
    }
    static const char *const names[] = {"name", "date", "keywords", "rating"};
    const std::string name = std::string("sort/") + std::to_string(state.range(0)) + '/'
        + names[int(column)] + (turnsDescending ? "/descending" : "/ascending")
        + (everyRow ? "/everyrow" : "");
    ours.report(state, name.c_str(), &baseline);
    savePictures({l.picture(), baselineImage}, "sort");
}

// Types the characters of "needle" from the `first`-th to the `last`-th into the filter field,
// which holds the ones before them, each as soon as the window takes it (the next key does not
// wait for the list), until the list of the whole text is painted. Baseline: the search of the
// shown structs for the last text on all threads, the picture.
void typeIntoFilterField(benchmark::State &state, qsizetype first, qsizetype last,
                         const std::string &name)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    ActionFigures ours;
    Times baseline;
    QImage baselineImage;
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    l.showLibraryItem();
    l.settle();
    size_t shownCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.searchField()->setText(kSearchText.left(first - 1));
        l.settle();
        state.ResumeTiming();
        ours.time(
            [&] {
                for (qsizetype length = first; length <= last; ++length) {
                    l.searchField()->setText(kSearchText.left(length));
                    QCoreApplication::processEvents();
                }
            },
            [&] { return !l.workPending(); });
        state.PauseTiming();
        shownCount = l.shown().size();
        std::vector<const PlainItem *> found;
        addTimes(&baseline, [&] {
            found = searched(plain.newestFirst, kSearchText.left(last));
            baselineImage = plain.painter.paint(found);
        });
        expectSameRows(found, l.shown());
        state.ResumeTiming();
    }
    state.counters["shown"] = double(shownCount);
    const QImage ourPicture = l.picture();
    l.searchField()->clear();
    l.settle();
    ours.report(state, name.c_str(), &baseline);
    savePictures({ourPicture, baselineImage}, name.substr(0, name.find('/')).c_str());
}

// One keystroke: the `length`-th character of "needle" (second argument 1: every item passes;
// 6: from "needl", 1% pass).
void BM_FilterKeystroke(benchmark::State &state)
{
    typeIntoFilterField(state, state.range(1), state.range(1), lineName("keystroke", state, 2));
}

void BM_TypeNeedle(benchmark::State &state)
{
    typeIntoFilterField(state, 1, kSearchText.size(), lineName("type", state));
}

// Times: the sidebar's selection of the smart list "Name contains report 9" (the Library row
// shown before it) until the list is painted, sorted by date added, newest first. Baseline: the
// test of the structs' names on all threads, the found ones sorted by date on all threads, the
// picture.
void BM_ShowSmartList(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    ActionFigures ours;
    Times baseline;
    QImage baselineImage;
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    for (auto _ : state) {
        state.PauseTiming();
        l.showLibraryItem();
        l.settle();
        state.ResumeTiming();
        ours.time(
            [&] {
                TVKSidebarItem item = l.smartList;
                l.sidebar->postSidebarSelectionChangedNotificationWithItem(item);
            },
            [&] { return !l.workPending(); });
        state.PauseTiming();
        std::vector<const PlainItem *> found;
        addTimes(&baseline, [&] {
            const std::vector<const PlainItem *> named
                = parallelFiltered(plain.loadOrder, [](const PlainItem &item) {
                      return item.name.contains(kSmartListText, Qt::CaseInsensitive);
                  });
            found = sortedBy(named, SortColumn::DateAdded, false);
            baselineImage = plain.painter.paint(found);
        });
        expectSameRows(found, l.shown());
        state.ResumeTiming();
    }
    l.showLibraryItem();
    l.settle();
    ours.report(state, lineName("smartlist", state).c_str(), &baseline);
    savePictures({l.picture(), baselineImage}, "smartlist");
}

// The baseline's list: a plain table over as many rows, which counts its selected rows for the
// Delete key and asks its question.
class PlainRows final : public QAbstractTableModel
{
public:
    explicit PlainRows(int rows) : m_rows(rows) { }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    int m_rows;
};

class PlainTable final : public QTableView
{
public:
    explicit PlainTable(int rows) : m_rows(rows)
    {
        setModel(&m_rows);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        resize(kWidth, kHeight);
    }
    QMessageBox *question = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete) {
            const qsizetype selected = selectedRowCount(selectionModel());
            question
                = new QMessageBox(QMessageBox::Warning,
                                  selected > 1 ? u"Delete these items?"_s : u"Delete this item?"_s,
                                  QString(), QMessageBox::Cancel, this);
            question->setAttribute(Qt::WA_DeleteOnClose);
            question->open();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    PlainRows m_rows;
};

// Times: Ctrl+A in the list (a single row selected before it) until every row is painted
// selected, the bottom bar and the right pane told. Baseline: a plain QTableView over as many
// rows, its selectAll(), the picture.
void BM_SelectAll(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    l.showLibraryItem();
    l.settle();
    PlainTable plainTable(l.itemCount);
    ActionFigures ours;
    Times baseline;
    QImage baselineImage;
    for (auto _ : state) {
        state.PauseTiming();
        l.list->selectTableViewRowIndexes({0});
        l.settle();
        plainTable.clearSelection();
        state.ResumeTiming();
        ours.time([&] { l.pressKey(Qt::Key_A, Qt::ControlModifier); },
                  [&] { return !l.workPending(); });
        state.PauseTiming();
        if (selectedRowCount(l.table->selectionModel()) != l.itemCount) {
            fail("Ctrl+A did not select every row");
        }
        addTimes(&baseline, [&] {
            plainTable.selectAll();
            baselineImage = plain.painter.paint(plain.newestFirst);
        });
        state.ResumeTiming();
    }
    l.list->selectTableViewRowIndexes({0});
    l.settle();
    ours.report(state, lineName("selectall", state).c_str(), &baseline);
}

// Times: with every row selected, the Delete key in the list until its question shows (then
// Cancel, not timed, and the list settles). Baseline: the Delete key in a plain table with every
// row selected, which counts them and opens its question, until it shows.
void BM_DeleteToQuestion(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    l.showEverythingSelected();
    PlainTable plainTable(l.itemCount);
    plainTable.show();
    plainTable.selectAll();
    ActionFigures ours;
    Times baseline;
    for (auto _ : state) {
        ours.time([&] { l.pressKey(Qt::Key_Delete); }, [&] { return l.shownQuestion(); });
        state.PauseTiming();
        QMessageBox *question = l.shownQuestion();
        for (QAbstractButton *button : question->buttons()) {
            if (button->text() == u"Cancel"_s) {
                button->click();
            }
        }
        while (l.shownQuestion()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        l.settle();
        if (l.shown().size() != size_t(l.itemCount)) {
            fail("Cancel deleted items");
        }
        addTimes(&baseline, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(&plainTable, &press);
            while (!plainTable.question->isVisible()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
        });
        plainTable.question->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    l.list->selectTableViewRowIndexes({0});
    l.settle();
    ours.report(state, lineName("delete", state).c_str(), &baseline);
}

// Presses Delete in the list and waits for its question; its "Delete" button.
QAbstractButton *askToDelete(List &l)
{
    l.pressKey(Qt::Key_Delete);
    while (!l.shownQuestion()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    for (QAbstractButton *button : l.shownQuestion()->buttons()) {
        if (button->text() == u"Delete"_s) {
            return button;
        }
    }
    fail("the question has no Delete button");
}

// Times: with every row selected, the Delete key, then "Delete" in its question (the items leave
// the library, their files stay), until the progress sheet has gone and the list is painted
// empty. The library is used up: the next benchmark opens it anew. No baseline: the work is the
// library's own, its two databases' rows deleted in slices behind the progress sheet.
void BM_DeleteAfterAnswer(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    ActionFigures ours;
    for (auto _ : state) {
        state.PauseTiming();
        List &l = list(int(state.range(0)));
        l.showEverythingSelected();
        QAbstractButton *deleteButton = askToDelete(l);
        state.ResumeTiming();
        ours.time([&] { deleteButton->click(); },
                  [&] {
                      return !platform::widgets::Sheet::attachedSheet(l.controller->window())
                          && !l.workPending() && l.shown().empty();
                  });
        state.PauseTiming();
        if (!l.items()->allItemsSet().empty()) {
            fail("Delete left items in the library");
        }
        closeList();
        state.ResumeTiming();
    }
    ours.report(state, lineName("deleteanswered", state).c_str());
}

// Times: in the Library row narrowed by the filter field to 1,111 rows (names holding "report 12"
// at 100,000 items, "report 123" at 1,000,000: one name of three to five digits, ten of the next
// length and so on), every row selected, the Delete key answered with "Delete", until the
// progress sheet has gone and the list shows the rest, none of which pass the filter. Each run
// deletes another 1,111 rows ("report 13", "report 124", ...); the library is used up for the
// benchmarks after it, which open it anew. No baseline: the work is the library's own.
void BM_DeleteFilteredAfterAnswer(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const bool large = l.itemCount >= kLargeCount;
    int run = 0;
    ActionFigures ours;
    for (auto _ : state) {
        state.PauseTiming();
        const QString filter = u"report "_s + QString::number((large ? 123 : 12) + run++);
        l.storeSortOrder(TVKItemKeys::dateAdded, false);
        l.showLibraryItem();
        l.settle();
        l.searchField()->setText(filter);
        l.settle();
        const size_t chosen = l.shown().size();
        const size_t before = l.items()->allItemsSet().size();
        if (chosen != 1111) {
            fail("the filter does not choose 1,111 rows");
        }
        l.table->setFocus();
        l.pressKey(Qt::Key_A, Qt::ControlModifier);
        l.settle();
        QAbstractButton *deleteButton = askToDelete(l);
        state.ResumeTiming();
        ours.time([&] { deleteButton->click(); },
                  [&] {
                      return !platform::widgets::Sheet::attachedSheet(l.controller->window())
                          && !l.workPending() && l.shown().empty()
                          && l.items()->allItemsSet().size() == before - chosen;
                  });
        state.PauseTiming();
        l.searchField()->clear();
        l.settle();
        state.ResumeTiming();
    }
    ours.report(state, lineName("deletefiltered", state).c_str());
    closeList();
}

// --- Size to fit
// -----------------------------------------------------------------------------------------

// A double click on the divider right of a column's header, as the mouse gives it.
void doubleClickDivider(QHeaderView *header, int column)
{
    const QPointF point(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                        header->height() / 2);
    const QPointF global = header->viewport()->mapToGlobal(point);
    for (const auto &[type, buttons] :
         {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)},
          std::pair{QEvent::MouseButtonDblClick, Qt::MouseButtons(Qt::LeftButton)},
          std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, point, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &event);
    }
}

// The text that the column shows for `item`, made from the raw value as a plain program would.
QString plainText(const PlainItem &item, const QString &identifier, const QLocale &locale)
{
    return identifier == TVKItemKeys::name
        ? item.name
        : locale.toString(QDateTime::fromMSecsSinceEpoch(
                              qint64(std::llround(item.dateAdded * 1000.0)), QTimeZone::utc())
                              .toLocalTime(),
                          QLocale::ShortFormat);
}

// Times: a double click on the divider right of the column's header until the column has the
// width of its widest text, painted. Baseline: every row's text written and measured with
// QFontMetrics on all threads, each thread with a font of its own, the widest kept. The width
// ours gives is checked against the exactly widest of those texts.
void sizeToFit(benchmark::State &state, const QString &identifier, const char *name)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    l.showLibraryItem();
    l.settle();
    const int column = l.columns->indexOfIdentifier(identifier);
    const int storedWidth = l.columns->width(column);
    const std::vector<PlainItem> items = rawLoad(library(l.itemCount));
    const QString fontDescription = l.table->font().toString();
    ActionFigures ours;
    Times baseline;
    int fittedWidth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.columns->setWidth(column, storedWidth);
        l.settle();
        bool fitted = false;
        const QMetaObject::Connection connection = QObject::connect(
            l.table, &TVKListTableView::columnDidSizeToFit, [&fitted](int) { fitted = true; });
        state.ResumeTiming();
        ours.time([&] { doubleClickDivider(l.columns->header(), column); }, [&] { return fitted; });
        state.PauseTiming();
        QObject::disconnect(connection);
        fittedWidth = l.columns->width(column);
        addTimes(&baseline, [&] {
            const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
            std::vector<int> widest(threads, 0);
            onAllThreads(threads, [&](size_t first, size_t last) {
                for (size_t t = first; t < last; ++t) {
                    QFont font;
                    font.fromString(fontDescription);
                    const QFontMetrics metrics(font);
                    const QLocale locale;
                    const size_t end = items.size() * (t + 1) / threads;
                    for (size_t i = items.size() * t / threads; i < end; ++i) {
                        widest[t] = std::max(
                            widest[t],
                            metrics.horizontalAdvance(plainText(items[i], identifier, locale)));
                    }
                }
            });
            benchmark::DoNotOptimize(*std::max_element(widest.cbegin(), widest.cend()));
        });
        state.ResumeTiming();
    }
    const QLocale locale;
    const QFontMetricsF metrics(l.table->font());
    QString widest;
    double widestWidth = -1;
    for (const PlainItem &item : items) {
        const QString text = plainText(item, identifier, locale);
        if (const double width = metrics.horizontalAdvance(text); width > widestWidth) {
            widestWidth = width;
            widest = text;
        }
    }
    const auto *cells = qobject_cast<const TVKListCellsDelegate *>(l.table->itemDelegate());
    if (!cells
        || fittedWidth != cells->sizeToFitWidthForWidestText(l.table->cellOption(), widest)) {
        fail("size to fit did not give the width of the widest text");
    }
    l.columns->setWidth(column, storedWidth);
    l.settle();
    ours.report(state, lineName(name, state).c_str(), &baseline);
}

void BM_SizeToFitName(benchmark::State &state)
{
    sizeToFit(state, TVKItemKeys::name, "fit/name");
}

void BM_SizeToFitDateAdded(benchmark::State &state)
{
    sizeToFit(state, TVKItemKeys::dateAdded, "fit/date");
}

// --- Scrolling
// -----------------------------------------------------------------------------------------

constexpr int kWheelTurns = 20;

// Times: kWheelTurns turns of the mouse wheel over the list, down by a page's worth of rows each,
// each until the list is painted (the figures are per turn). No baseline: painting the visible
// rows is the same work at any size.
void BM_Scroll(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    l.storeSortOrder(TVKItemKeys::dateAdded, false);
    l.showLibraryItem();
    l.settle();
    ActionFigures ours;
    QWidget *viewport = l.table->viewport();
    const QPointF point(viewport->width() / 2, viewport->height() / 2);
    for (auto _ : state) {
        state.PauseTiming();
        l.table->verticalScrollBar()->setValue(l.itemCount / 2);
        l.settle();
        state.ResumeTiming();
        for (int turn = 0; turn < kWheelTurns; ++turn) {
            const int paintsBefore = l.paints.count;
            ours.time(
                [&] {
                    QWheelEvent wheel(point, viewport->mapToGlobal(point), QPoint(),
                                      QPoint(0, -120 * 10), Qt::NoButton, Qt::NoModifier,
                                      Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(viewport, &wheel);
                },
                [&] { return l.paints.count > paintsBefore; });
        }
    }
    ours.report(state, lineName("scroll", state).c_str());
}

// The smaller library's cases first: the window over the larger one replaces its window.
void registerBenchmarks()
{
    for (const int count : {kSmallCount, kLargeCount}) {
        const bool large = count == kLargeCount;
        registerAtSize("BM_ShowLibraryItem", BM_ShowLibraryItem, count, large ? 3 : 10);
        for (const SortColumn column :
             {SortColumn::Name, SortColumn::DateAdded, SortColumn::Keywords, SortColumn::Rating}) {
            for (const int descending : {0, 1}) {
                registerAtSize("BM_SortByHeaderClick", BM_SortByHeaderClick, count, large ? 2 : 5,
                               {int(column), descending, 0});
            }
        }
        registerAtSize("BM_SortByHeaderClick", BM_SortByHeaderClick, count, large ? 2 : 5,
                       {int(SortColumn::Name), 0, 1});
        for (const int length : {1, int(kSearchText.size())}) {
            registerAtSize("BM_FilterKeystroke", BM_FilterKeystroke, count, large ? 3 : 10,
                           {length});
        }
        registerAtSize("BM_TypeNeedle", BM_TypeNeedle, count, large ? 3 : 10);
        registerAtSize("BM_ShowSmartList", BM_ShowSmartList, count, large ? 3 : 10);
        registerAtSize("BM_SelectAll", BM_SelectAll, count, large ? 3 : 10);
        registerAtSize("BM_DeleteToQuestion", BM_DeleteToQuestion, count, large ? 3 : 10);
        registerAtSize("BM_SizeToFitName", BM_SizeToFitName, count, large ? 3 : 5);
        registerAtSize("BM_SizeToFitDateAdded", BM_SizeToFitDateAdded, count, large ? 3 : 5);
        registerAtSize("BM_Scroll", BM_Scroll, count, 3);
        registerAtSize("BM_DeleteFilteredAfterAnswer", BM_DeleteFilteredAfterAnswer, count, 3);
        registerAtSize("BM_DeleteAfterAnswer", BM_DeleteAfterAnswer, count, 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchwindows::main(argc, argv, registerBenchmarks, {}, closeList);
}
