// The item list of a library of 100,000 or 1,000,000 items (two text attributes, one number
// attribute; the benchmark's first argument), in a library window offscreen, its table 1200 by
// 800 with five columns (name, date added, the two texts, the number):
//
// - BM_ShowLibraryItem: a selection of the Library row in the sidebar, with its stored layout and
//   its sort by date added, newest first, until the list is painted;
// - BM_ResortByNameHeaderClick: a click on the Name header with 1,000 rows selected, the same
//   items selected again at their new rows, painted;
// - BM_FilterKeystroke: one keystroke in the toolbar's filter field, filtering the whole list and
//   painting it: the first one of "needle" (second argument 1: every item passes) or the last
//   (6: from "needl", 1% pass);
// - BM_TypeNeedle: "needle" typed into the toolbar's filter field one character at a time, each
//   prefix filtering the list and painting it;
// - BM_SizeToFitName, BM_SizeToFitDateAdded: a double click on the divider right of the column's
//   header, until the column has the width of its widest text (the rows read between the
//   window's events, measured in the background);
// - BM_DeleteKeyEverythingSelected: the Delete key pressed 2,000 times in a list with every row
//   selected, each press until the list's deletion request (a list controller of its own over the
//   library's rows, so that no question is asked).
//
// The benchmarks of the smaller library run first: the window over the larger one replaces it.
//
// The window, its inner library controller, the list controller and their observers are the
// program's own: each run is the work a user's action sets off, the saved sort order and the
// refresh of the bottom bar and the right pane included. Beside each run of ours, in the same
// iteration, a baseline does the same work on a std::vector of plain structs: a copy, a
// std::stable_sort on keys worked out once per struct (the program's collation sort keys for
// names), the same text test, the selected structs' new rows; then QPainter::drawText of the
// visible rows' texts into an image of the same size. The counter "ratio" is our wall-clock time
// over the baseline's. The baselines of the last three are below them; "max_stall_ms" is the
// longest time the main thread did not come back to its event loop during our run.
//
// Set TAMSEL_BENCH_IMAGE_FOLDER to a folder to keep the last picture of each side there.

#include "BenchItems.h"
#include "BenchWindows.h"
#include "companion/TVKItemKeys.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Collation.h"
#include "platform/NotificationCenter.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/list/TVKListCellsDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewController.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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
#include <QMouseEvent>
#include <QPainter>
#include <QStringMatcher>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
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
// The selected rows before the click: a block that the sort by name scatters.
constexpr int kFirstSelectedRow = 500;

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

// A library window over the shared library's items, with the five columns stored as the Library
// row's layout, as the user would have left them.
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
        // The window grown until its table is as large as the benchmark's picture.
        QMainWindow *window = controller->window();
        window->resize(window->size() + QSize(kWidth, kHeight) - table->size());
        QCoreApplication::processEvents();
        window->resize(window->size() + QSize(kWidth, kHeight) - table->size());
        table->viewport()->installEventFilter(&paints);
        storeNewestFirst();
        showLibraryItem();
        paint();
        if (shown().size() != size_t(itemCount)) {
            fail("the list does not show the library");
        }
    }

    const Items &shown() const
    {
        return inner->innerLibraryItemsHelper()->filteredAndSortedItemsPossiblySearchFiltered();
    }

    // The Library row's stored sort order: date added, newest first (a click on a header stores
    // another one).
    void storeNewestFirst()
    {
        platform::Error error;
        if (!inner->innerLibraryPreferencesHelper()->setMainTableViewSortDescriptorRepresentations(
                {{TVKSidebarLibraryItem::kIdentifier,
                  QVariantList{
                      QVariantMap{{u"key"_s, TVKItemKeys::dateAdded}, {u"ascending"_s, false}}}}},
                &error)) {
            fail("the sort order cannot be stored");
        }
    }

    // The sidebar tells that its Library row is selected.
    void showLibraryItem()
    {
        sidebar->postSidebarSelectionChangedNotificationWithItem(sidebar->libraryItem());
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

    QLineEdit *searchField() const { return controller->libraryToolbarHelper()->searchField(); }

    // What the screen shows after a change: the layouts the change asked for and the table
    // painted into the window's backing store, an image on the offscreen platform. Painting once
    // more into an image of our own would count the painting twice.
    void paint()
    {
        const int before = paints.count;
        QCoreApplication::processEvents();
        if (paints.count == before) {
            fail("the list was not painted");
        }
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
    PaintCounter paints;
};

// Made by the first benchmark of its size that runs; gone before the application object.
std::unique_ptr<List> theList;

void closeList()
{
    if (theList) {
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

// The structs of `plain` ordered by keys worked out once: a stable sort of indices.
template<typename Before>
std::vector<const PlainItem *> indexSorted(const std::vector<const PlainItem *> &plain,
                                           Before before)
{
    std::vector<quint32> order(plain.size());
    std::iota(order.begin(), order.end(), quint32(0));
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<const PlainItem *> sorted;
    sorted.reserve(order.size());
    for (const quint32 index : order) {
        sorted.push_back(plain[index]);
    }
    return sorted;
}

std::vector<const PlainItem *> sortedNewestFirst(const std::vector<PlainItem> &plain)
{
    std::vector<const PlainItem *> pointers;
    pointers.reserve(plain.size());
    for (const PlainItem &item : plain) {
        pointers.push_back(&item);
    }
    std::vector<double> keys;
    keys.reserve(plain.size());
    for (const PlainItem &item : plain) {
        keys.push_back(item.dateAdded);
    }
    return indexSorted(pointers, [&keys](quint32 a, quint32 b) { return keys[b] < keys[a]; });
}

// The baseline's structs, in load order and newest first, and its painter.
struct Plain
{
    explicit Plain(const List &list)
        : items(rawLoad(library(list.itemCount)))
        , newestFirst(sortedNewestFirst(items))
        , painter(list)
    {
    }

    std::vector<PlainItem> items;
    std::vector<const PlainItem *> newestFirst;
    Painter painter;
};

// The ratio, and the last pictures of both sides when they are asked for.
void report(benchmark::State &state, const Times &ours, const Times &baseline,
            const std::pair<QImage, QImage> &pictures, const char *name)
{
    state.counters["ratio"] = ours.wall / baseline.wall;
    const QString folder = qEnvironmentVariable("TAMSEL_BENCH_IMAGE_FOLDER");
    if (!folder.isEmpty()) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        pictures.first.save(path + u"-ours.png"_s);
        pictures.second.save(path + u"-baseline.png"_s);
    }
}

// The baseline's filter: the structs of `shown` that hold `text`, tested as our search tests.
std::vector<const PlainItem *> searched(const std::vector<const PlainItem *> &shown,
                                        const QString &text)
{
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    const auto contains = [&matcher](const QString &field) {
        return !field.isEmpty() && matcher.indexIn(field) >= 0;
    };
    std::vector<const PlainItem *> found;
    for (const PlainItem *item : shown) {
        if (contains(item->name) || contains(item->fileName) || contains(item->filePath)
            || contains(item->notes) || contains(item->keywords)) {
            found.push_back(item);
        }
    }
    return found;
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

// --- Benchmarks
// ----------------------------------------------------------------------------------------

void BM_ShowLibraryItem(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    Times ours;
    Times baseline;
    QImage baselineImage;
    for (auto _ : state) {
        state.PauseTiming();
        l.inner->innerLibraryItemsHelper()->filterAndSortForItem(nullptr, {});
        l.list->reloadTableView();
        l.paint();
        state.ResumeTiming();
        addTimes(&ours, [&] {
            l.showLibraryItem();
            l.paint();
        });
        state.PauseTiming();
        addTimes(&baseline, [&] {
            const std::vector<PlainItem> copy = plain.items;
            const std::vector<const PlainItem *> shown = sortedNewestFirst(copy);
            baselineImage = plain.painter.paint(shown);
            benchmark::DoNotOptimize(copy);
        });
        state.ResumeTiming();
    }
    // The baseline's rows point into its copy, which is gone: compare them by the same sort.
    expectSameRows(plain.newestFirst, l.shown());
    report(state, ours, baseline, {l.picture(), baselineImage}, "show");
}

void BM_ResortByNameHeaderClick(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    const platform::Collation collation;
    const int nameColumn = l.columns->indexOfIdentifier(TVKItemKeys::name);
    QList<quint64> selectedBefore;
    for (int row = kFirstSelectedRow; row < kFirstSelectedRow + kSelectedCount; ++row) {
        selectedBefore.append(quint64(row));
    }
    Times ours;
    Times baseline;
    QImage baselineImage;
    for (auto _ : state) {
        state.PauseTiming();
        l.storeNewestFirst();
        l.showLibraryItem();
        l.list->selectTableViewRowIndexes(selectedBefore);
        l.paint();
        state.ResumeTiming();
        addTimes(&ours, [&] {
            l.clickHeader(nameColumn);
            l.paint();
        });
        state.PauseTiming();
        std::vector<const PlainItem *> sorted;
        std::vector<quint64> rows;
        addTimes(&baseline, [&] {
            std::vector<char> selected(plain.newestFirst.size(), 0);
            for (const quint64 row : selectedBefore) {
                selected[row] = 1;
            }
            // Name first, date added (newest first) after it, as the click leaves the order.
            std::vector<platform::Collation::SortKey> names;
            std::vector<double> dates;
            names.reserve(plain.newestFirst.size());
            dates.reserve(plain.newestFirst.size());
            for (const PlainItem *item : plain.newestFirst) {
                names.push_back(collation.sortKey(item->name));
                dates.push_back(item->dateAdded);
            }
            std::vector<quint32> order(plain.newestFirst.size());
            std::iota(order.begin(), order.end(), quint32(0));
            std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                const int byName = names[a].compare(names[b]);
                return byName != 0 ? byName < 0 : dates[b] < dates[a];
            });
            sorted.reserve(order.size());
            for (size_t row = 0; row < order.size(); ++row) {
                sorted.push_back(plain.newestFirst[order[row]]);
                if (selected[order[row]]) {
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
    report(state, ours, baseline, {l.picture(), baselineImage}, "resort");
}

// Types the characters of "needle" from the `first`-th to the `last`-th into the filter field,
// which holds the ones before them; each keystroke filters the list and paints it.
void typeIntoFilterField(benchmark::State &state, qsizetype first, qsizetype last, const char *name)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    const Plain plain(l);
    Times ours;
    Times baseline;
    QImage baselineImage;
    l.showLibraryItem();
    std::vector<size_t> shownCounts;
    for (auto _ : state) {
        state.PauseTiming();
        l.searchField()->setText(kSearchText.left(first - 1));
        l.paint();
        shownCounts.clear();
        state.ResumeTiming();
        addTimes(&ours, [&] {
            for (qsizetype length = first; length <= last; ++length) {
                l.searchField()->setText(kSearchText.left(length));
                l.paint();
                shownCounts.push_back(l.shown().size());
            }
        });
        state.PauseTiming();
        std::vector<size_t> foundCounts;
        addTimes(&baseline, [&] {
            for (qsizetype length = first; length <= last; ++length) {
                const std::vector<const PlainItem *> found
                    = searched(plain.newestFirst, kSearchText.left(length));
                baselineImage = plain.painter.paint(found);
                foundCounts.push_back(found.size());
            }
        });
        if (foundCounts != shownCounts) {
            fail("the list and the baseline found different items");
        }
        state.ResumeTiming();
    }
    state.counters["shown"] = shownCounts.empty() ? 0 : double(shownCounts.back());
    const QImage ourPicture = l.picture();
    l.searchField()->clear();
    l.paint();
    report(state, ours, baseline, {ourPicture, baselineImage}, name);
}

// The keystroke that the second argument counts: one character typed.
void BM_FilterKeystroke(benchmark::State &state)
{
    typeIntoFilterField(state, state.range(1), state.range(1), "keystroke");
}

void BM_TypeNeedle(benchmark::State &state)
{
    typeIntoFilterField(state, 1, kSearchText.size(), "type");
}

// --- Size to fit
// -----------------------------------------------------------------------------------------

// The longest time between two turns of the main thread's event loop while it runs.
struct StallWatch
{
    StallWatch()
    {
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, double(sinceLastTurn.nsecsElapsed()) / 1e6);
            sinceLastTurn.restart();
        });
    }
    void start()
    {
        sinceLastTurn.start();
        turns.start();
    }
    void stop()
    {
        longestMs = std::max(longestMs, double(sinceLastTurn.nsecsElapsed()) / 1e6);
        turns.stop();
    }

    QTimer turns;
    QElapsedTimer sinceLastTurn;
    double longestMs = 0;
};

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

// The texts that the column shows, made from the raw values as a plain program would.
std::vector<QString> plainTexts(const std::vector<PlainItem> &items, const QString &identifier)
{
    const QLocale locale;
    std::vector<QString> texts;
    texts.reserve(items.size());
    for (const PlainItem &item : items) {
        texts.push_back(identifier == TVKItemKeys::name
                            ? item.name
                            : locale.toString(
                                QDateTime::fromMSecsSinceEpoch(
                                    qint64(std::llround(item.dateAdded * 1000.0)), QTimeZone::utc())
                                    .toLocalTime(),
                                QLocale::ShortFormat));
    }
    return texts;
}

// Ours: a double click on the divider until the column has its width. The baseline: the widths
// of the same texts (made beforehand) measured with QFontMetrics in a plain loop on the main
// thread. The width ours gives is checked against the exactly widest of those texts.
void sizeToFit(benchmark::State &state, const QString &identifier)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    l.showLibraryItem();
    l.paint();
    const int column = l.columns->indexOfIdentifier(identifier);
    const int storedWidth = l.columns->width(column);
    const std::vector<QString> texts = plainTexts(rawLoad(library(l.itemCount)), identifier);
    const QFont font = l.table->font();
    Times ours;
    Times baseline;
    StallWatch stalls;
    int fittedWidth = 0;
    int baselineWidest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.columns->setWidth(column, storedWidth);
        l.paint();
        QEventLoop loop;
        const QMetaObject::Connection fitted = QObject::connect(
            l.table, &TVKListTableView::columnDidSizeToFit, &loop, [&loop](int) { loop.quit(); });
        state.ResumeTiming();
        addTimes(&ours, [&] {
            stalls.start();
            doubleClickDivider(l.columns->header(), column);
            loop.exec();
            stalls.stop();
        });
        state.PauseTiming();
        QObject::disconnect(fitted);
        fittedWidth = l.columns->width(column);
        addTimes(&baseline, [&] {
            const QFontMetrics metrics(font);
            int widest = 0;
            for (const QString &text : texts) {
                widest = std::max(widest, metrics.horizontalAdvance(text));
            }
            baselineWidest = widest;
        });
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(baselineWidest);
    const QFontMetricsF metrics(font);
    const QString *widest = nullptr;
    double widestWidth = -1;
    for (const QString &text : texts) {
        if (const double width = metrics.horizontalAdvance(text); width > widestWidth) {
            widestWidth = width;
            widest = &text;
        }
    }
    const auto *cells = qobject_cast<const TVKListCellsDelegate *>(l.table->itemDelegate());
    if (!widest || !cells
        || fittedWidth != cells->sizeToFitWidthForWidestText(l.table->cellOption(), *widest)) {
        fail("size to fit did not give the width of the widest text");
    }
    l.columns->setWidth(column, storedWidth);
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["max_stall_ms"] = stalls.longestMs;
    std::printf("%s/%d: ratio=%.2f max_stall_ms=%.1f\n", qPrintable(identifier), l.itemCount,
                ours.wall / baseline.wall, stalls.longestMs);
}

void BM_SizeToFitName(benchmark::State &state)
{
    sizeToFit(state, TVKItemKeys::name);
}

void BM_SizeToFitDateAdded(benchmark::State &state)
{
    sizeToFit(state, TVKItemKeys::dateAdded);
}

// --- The Delete key
// ---------------------------------------------------------------------------------------

constexpr int kDeleteKeyPresses = 2000;

// The baseline's list: a plain table over as many rows, which asks its selection model whether
// a row is selected and then for deletion.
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
    int deletionRequests = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete && selectionModel()->hasSelection()) {
            ++deletionRequests;
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// Presses Delete in `table` kDeleteKeyPresses times; the longest press in `longestMs`.
void pressDelete(QWidget *table, double *longestMs)
{
    QElapsedTimer press;
    for (int i = 0; i < kDeleteKeyPresses; ++i) {
        press.start();
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &event);
        *longestMs = std::max(*longestMs, double(press.nsecsElapsed()) / 1e6);
    }
}

// Ours: a list controller of its own over the library's shown rows, every row selected; its
// keyboard observer asks for deletion on each press (the library's list observer acts only on
// its own list, so no question is asked). The baseline: a plain table over as many rows.
void BM_DeleteKeyEverythingSelected(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list(int(state.range(0)));
    l.showLibraryItem();
    TVKListViewController ourList(
        l.inner, [&l]() -> const TVKListDataSource::Items * { return &l.shown(); });
    ourList.reloadTableView();
    ourList.listTableView()->selectAll();
    int requests = 0;
    const platform::NotificationToken counter
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKListViewControllerRequestingItemDeletionNotification,
            static_cast<QObject *>(&ourList), platform::NotificationQueue::Main,
            [&requests](const platform::Notification &) { ++requests; });
    PlainRows plainRows(l.itemCount);
    PlainTable plainTable;
    plainTable.setModel(&plainRows);
    plainTable.setSelectionBehavior(QAbstractItemView::SelectRows);
    plainTable.selectAll();
    Times ours;
    Times baseline;
    double longestMs = 0;
    for (auto _ : state) {
        requests = 0;
        addTimes(&ours, [&] { pressDelete(ourList.listTableView(), &longestMs); });
        state.PauseTiming();
        plainTable.deletionRequests = 0;
        double plainLongestMs = 0;
        addTimes(&baseline, [&] { pressDelete(&plainTable, &plainLongestMs); });
        if (requests != kDeleteKeyPresses || plainTable.deletionRequests != kDeleteKeyPresses) {
            fail("a Delete key press did not ask for deletion");
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["max_stall_ms"] = longestMs;
    std::printf("delete/%d: ratio=%.2f max_stall_ms=%.3f\n", l.itemCount, ours.wall / baseline.wall,
                longestMs);
}

// The smaller library's cases first: the window over the larger one replaces its window.
void registerBenchmarks()
{
    for (const int count : {kSmallCount, kLargeCount}) {
        const bool large = count == kLargeCount;
        registerAtSize("BM_ShowLibraryItem", BM_ShowLibraryItem, count, large ? 3 : 10);
        registerAtSize("BM_ResortByNameHeaderClick", BM_ResortByNameHeaderClick, count,
                       large ? 2 : 5);
        for (const int length : {1, int(kSearchText.size())}) {
            registerAtSize("BM_FilterKeystroke", BM_FilterKeystroke, count, large ? 3 : 10,
                           {length});
        }
        if (!large) {
            registerAtSize("BM_TypeNeedle", BM_TypeNeedle, count, 10);
        }
        registerAtSize("BM_SizeToFitName", BM_SizeToFitName, count, large ? 3 : 5);
        registerAtSize("BM_SizeToFitDateAdded", BM_SizeToFitDateAdded, count, large ? 3 : 5);
        // A run of presses takes about a millisecond: twenty of them, so that the ratio holds
        // from one run of the program to the next.
        registerAtSize("BM_DeleteKeyEverythingSelected", BM_DeleteKeyEverythingSelected, count, 20);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchwindows::main(argc, argv, registerBenchmarks, {}, closeList);
}
