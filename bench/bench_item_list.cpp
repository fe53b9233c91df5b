// The item list of a library of 100,000 items (two text attributes, one number attribute),
// offscreen at 1200 by 800 with five columns (name, date added, the two texts, the number):
//
// - BM_ShowLibraryItem: the Library row's list sorted by date added, newest first, until it is
//   painted into a QImage, as a selection of the Library row shows it;
// - BM_ResortByNameHeaderClick: a click on the Name header with 1,000 rows selected, the same
//   items selected again at their new rows, painted;
// - BM_TypeNeedle: "needle" typed into the filter field one character at a time, each prefix
//   filtering the list and painting it.
//
// The list is assembled from its pieces (table, column set, data source, delegate) and driven as
// the inner library controller and its list observer drive it. Beside each run of ours, in the
// same iteration, a baseline does the same work on a std::vector of plain structs: a copy, a
// std::stable_sort on keys worked out once per struct (the program's collation sort keys for
// names), the same text test, the selected structs' new rows; then QPainter::drawText of the
// visible rows' texts into an image of the same size. The counter "ratio" is our wall-clock time
// over the baseline's.
//
// Set TAMSEL_BENCH_IMAGE_FOLDER to a folder to keep the last picture of each side there.

#include "BenchItems.h"
#include "companion/TVKItemKeys.h"
#include "platform/Collation.h"
#include "platform/NotificationCenter.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelection>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStringMatcher>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <unordered_set>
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

const TVKSortDescriptor kDateAddedNewestFirst{TVKItemKeys::dateAdded, false,
                                              TVKSortComparison::Plain};
const TVKSortDescriptor kNameAscending{TVKItemKeys::name, true,
                                       TVKSortComparison::LocalizedStandard};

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

// The item list over a loaded library, assembled as the list controller assembles it.
struct List
{
    List() : helper(ourLoad(library()))
    {
        columns = table.columns();
        dataSource = new TVKListDataSource(
            columns, [this] { return &helper->filteredAndSortedItemsPossiblySearchFiltered(); },
            &table);
        dataSource->setListViewController(&listController);
        table.setModel(dataSource);
        const auto append = [this](const QString &identifier, const QString &title, int width,
                                   TVKSortComparison comparison) {
            columns->appendColumn(
                {.identifier = identifier,
                 .title = title,
                 .width = width,
                 .sortDescriptorPrototype = TVKSortDescriptor{identifier, true, comparison}});
        };
        append(TVKItemKeys::name, u"Name"_s, 250, TVKSortComparison::LocalizedStandard);
        append(TVKItemKeys::dateAdded, u"Date Added"_s, 150, TVKSortComparison::Plain);
        append(kNotes, u"Notes"_s, 300, TVKSortComparison::LocalizedStandard);
        append(kKeywords, u"Keywords"_s, 250, TVKSortComparison::LocalizedStandard);
        append(kRating, u"Rating"_s, 100, TVKSortComparison::Plain);
        table.resize(kWidth, kHeight);
        table.viewport()->installEventFilter(&paints);
        table.show();
        paint();

        // What the list observer does when the user changes the sort order.
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKListTableViewSortDescriptorsChangedByUserNotification, &listController,
            platform::NotificationQueue::Main,
            [this](const platform::Notification &) { resortKeepingSelection(); });
    }

    // A selection of the Library row: the layout's sort order set by the program, the items
    // filtered and sorted, the table reloaded and scrolled to the top.
    void showLibraryItem()
    {
        table.setSortDescriptorsAreChangingNotBecauseOfUserAction(true);
        columns->setSortDescriptors({kDateAddedNewestFirst});
        table.setSortDescriptorsAreChangingNotBecauseOfUserAction(false);
        helper->filterAndSortForItem(&libraryItem, columns->sortDescriptors());
        dataSource->reloadTableView();
        table.scrollToTop();
    }

    QList<quint64> selectedRowIndexes() const
    {
        QList<quint64> rows;
        for (const int row : table.selectedRows()) {
            rows.append(quint64(row));
        }
        return rows;
    }

    // The rows, ascending, selected in one change: one range per run of adjacent rows.
    void selectRowIndexes(const QList<quint64> &rows)
    {
        QItemSelection selection;
        const int lastColumn = dataSource->columnCount() - 1;
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype end = i + 1;
            while (end < rows.size() && rows[end] == rows[end - 1] + 1) {
                ++end;
            }
            selection.append(
                QItemSelectionRange(dataSource->index(int(rows[i]), 0),
                                    dataSource->index(int(rows[end - 1]), lastColumn)));
            i = end;
        }
        table.selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    void resortKeepingSelection()
    {
        std::unordered_set<const TVKItem *> selected;
        {
            const Items &shown = helper->filteredAndSortedItemsPossiblySearchFiltered();
            for (const quint64 row : selectedRowIndexes()) {
                if (row < shown.size()) {
                    selected.insert(shown[row].get());
                }
            }
        }
        helper->sortExistingFilteredItems(columns->sortDescriptors());
        dataSource->reloadTableView();
        QList<quint64> rows;
        const Items &shown = helper->filteredAndSortedItemsPossiblySearchFiltered();
        for (size_t row = 0; row < shown.size(); ++row) {
            if (selected.count(shown[row].get())) {
                rows.append(row);
            }
        }
        selectRowIndexes(rows);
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

    // What the screen shows after a change: the layouts the change asked for and the table
    // painted into the window's backing store, an image on the offscreen platform. Painting once
    // more into an image of our own would count the painting twice.
    void paint()
    {
        const int before = paints.count;
        QCoreApplication::processEvents();
        if (paints.count == before) {
            std::fputs("benchmark: the list was not painted\n", stderr);
            std::abort();
        }
    }

    // The table as it is shown, for a person to look at.
    QImage picture()
    {
        QImage image = blankImage();
        table.render(&image);
        return image;
    }

    std::unique_ptr<ItemsHelper> helper;
    TVKSidebarLibraryItem libraryItem;
    QObject listController;
    PaintCounter paints;
    TVKListTableView table;
    TVKListTableColumnSet *columns = nullptr;
    TVKListDataSource *dataSource = nullptr;
    platform::NotificationToken token;
};

// Made by the first benchmark that runs; gone before the application object.
std::unique_ptr<List> theList;

List &list()
{
    if (!theList) {
        theList = std::make_unique<List>();
    }
    return *theList;
}

// --- Baseline
// ------------------------------------------------------------------------------------------

// The texts of the five columns, from the raw values, as a plain program would write them.
struct Painter
{
    explicit Painter(const List &list)
        : font(list.table.font())
        , top(list.columns->header()->height())
        , rowHeight(list.table.verticalHeader()->defaultSectionSize())
        , rows(list.table.viewport()->height() / rowHeight + 1)
    {
        for (int column = 0; column < list.columns->count(); ++column) {
            widths.push_back(list.columns->width(column));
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
        : items(rawLoad(library())), newestFirst(sortedNewestFirst(items)), painter(list)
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

void expectSameRows(const std::vector<const PlainItem *> &plain, const Items &ours)
{
    if (!std::equal(plain.cbegin(), plain.cend(), ours.cbegin(), ours.cend(),
                    [](const PlainItem *a, const std::shared_ptr<TVKItem> &b) {
                        return quint64(a->itemId) == b->itemId();
                    })) {
        std::fputs("benchmark: the list and the baseline show different rows\n", stderr);
        std::abort();
    }
}

// --- Benchmarks
// ----------------------------------------------------------------------------------------

void BM_ShowLibraryItem(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list();
    const Plain plain(l);
    Times ours;
    Times baseline;
    QImage baselineImage;
    for (auto _ : state) {
        state.PauseTiming();
        l.helper->filterAndSortForItem(nullptr, {});
        l.dataSource->reloadTableView();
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
    expectSameRows(plain.newestFirst, l.helper->filteredAndSortedItemsPossiblySearchFiltered());
    report(state, ours, baseline, {l.picture(), baselineImage}, "show");
}

void BM_ResortByNameHeaderClick(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list();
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
        l.showLibraryItem();
        l.selectRowIndexes(selectedBefore);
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
        expectSameRows(sorted, l.helper->filteredAndSortedItemsPossiblySearchFiltered());
        if (l.selectedRowIndexes() != QList<quint64>(rows.cbegin(), rows.cend())) {
            std::fputs("benchmark: the list did not keep its selection\n", stderr);
            std::abort();
        }
        state.ResumeTiming();
    }
    report(state, ours, baseline, {l.picture(), baselineImage}, "resort");
}

void BM_TypeNeedle(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    List &l = list();
    const Plain plain(l);
    Times ours;
    Times baseline;
    QImage baselineImage;
    l.showLibraryItem();
    for (auto _ : state) {
        state.PauseTiming();
        l.helper->applySearchFilterString(QString());
        l.dataSource->reloadTableView();
        l.paint();
        state.ResumeTiming();
        std::vector<size_t> shownCounts;
        addTimes(&ours, [&] {
            for (qsizetype length = 1; length <= kSearchText.size(); ++length) {
                l.helper->applySearchFilterString(kSearchText.left(length));
                l.dataSource->reloadTableView();
                l.paint();
                shownCounts.push_back(
                    l.helper->filteredAndSortedItemsPossiblySearchFiltered().size());
            }
        });
        state.PauseTiming();
        std::vector<size_t> foundCounts;
        addTimes(&baseline, [&] {
            for (qsizetype length = 1; length <= kSearchText.size(); ++length) {
                const QStringMatcher matcher(kSearchText.left(length), Qt::CaseInsensitive);
                const auto contains = [&matcher](const QString &text) {
                    return !text.isEmpty() && matcher.indexIn(text) >= 0;
                };
                std::vector<const PlainItem *> found;
                for (const PlainItem *item : plain.newestFirst) {
                    if (contains(item->name) || contains(item->fileName) || contains(item->filePath)
                        || contains(item->notes) || contains(item->keywords)) {
                        found.push_back(item);
                    }
                }
                baselineImage = plain.painter.paint(found);
                foundCounts.push_back(found.size());
            }
        });
        if (foundCounts != shownCounts) {
            std::fputs("benchmark: the list and the baseline found different items\n", stderr);
            std::abort();
        }
        state.ResumeTiming();
    }
    report(state, ours, baseline, {l.picture(), baselineImage}, "type");
}

} // namespace

BENCHMARK(BM_ShowLibraryItem)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ResortByNameHeaderClick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypeNeedle)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // No display: the list paints only into images.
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
    theList.reset();
    return 0;
}
