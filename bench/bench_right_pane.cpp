// Both inspectors of the right pane over a library of 100,000 items, all selected, in a library
// window offscreen:
//
// - BM_RightPaneUpdate: the file-system inspector's update and the attributes inspector's value
//   refresh, as a change of the selection asks for them. The items have distinct paths and three
//   text attributes that share one value, the worst case of the attributes' early stop (every
//   item is looked at).
//
// Beside each run of ours, in the same iteration, a baseline does the same work on a std::vector
// of plain structs: the sets of names, sizes and paths, the two day sets (which stop at two
// entries), and for each attribute the scan for a second distinct value. The counter "ratio" is
// our wall-clock time over the baseline's.

#include "BenchWindows.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchlibrary::addTimes;
using benchlibrary::Times;

// The setup runs once, on the first call of the benchmark, and its result stays in theWindow. The
// constructor of Window writes a library of generated items to a temporary folder, loads it
// through the window's inner controller, selects every row and copies the same facts into plain
// structs. The timed loop then alternates between refreshing the two inspectors and running
// baseline over those structs, so both sides see equal data. Any step of the setup that fails
// aborts the program instead of giving a figure for a smaller job.
constexpr int kItemCount = 100000;
const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QStringList kUuids
    = {u"3A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s, u"4A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s,
       u"5A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s};
const QString kSharedValue = u"Reviewed by the board"_s;

// Steps of an hour and seven seconds give every item its own time and a new day about every 24
// items: item 23 falls on 1 January at 23:02:41 UTC, item 24 on 2 January at 00:02:48.
QDateTime dateOf(int i)
{
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(i) * 3607);
}

std::shared_ptr<TVKItem> itemAt(int i)
{
    const QString name = u"Quarterly report "_s + QString::number(i);
    QVariantMap values;
    for (const QString &uuid : kUuids) {
        values.insert(uuid, kSharedValue);
    }
    // Ids start at 1 while i starts at 0. The second date uses i / 2, so neighbours share it
    // (items 6 and 7 both get dateOf(3)), and the folder named after i makes each path distinct.
    return std::make_shared<TVKItem>(
        quint64(i + 1), name, dateOf(i), true,
        TVKFileSystemAttributes(dateOf(i), dateOf(i / 2), u"pdf"_s, name + u".pdf"_s,
                                u"/home/user/Documents/Reports/"_s + QString::number(i) + u"/"_s
                                    + name + u".pdf"_s,
                                qint64(i) * 1013),
        values);
}

// The values stand in the order of kUuids, so baseline reaches an attribute by its index without a
// lookup by key.
struct PlainItem
{
    QString fileName;
    QString filePath;
    qint64 size = 0;
    QDateTime created;
    QDateTime modified;
    QStringList values;
};

// The same work on plain structs.
qsizetype baseline(const std::vector<PlainItem> &selected)
{
    QSet<QString> names;
    QSet<qint64> sizes;
    QSet<QString> paths;
    QSet<qint64> created;
    QSet<qint64> modified;
    for (const PlainItem &item : selected) {
        names.insert(item.fileName);
        sizes.insert(item.size);
        paths.insert(item.filePath);
        // Two entries already tell that the days differ, so the costly conversion to local time is
        // skipped from then on. In UTC the created days are settled at item 24 and the modified
        // days at item 48.
        if (created.size() < 2) {
            created.insert(item.created.toLocalTime().date().startOfDay().toMSecsSinceEpoch());
        }
        if (modified.size() < 2) {
            modified.insert(item.modified.toLocalTime().date().startOfDay().toMSecsSinceEpoch());
        }
    }
    qsizetype distinct = 0;
    for (qsizetype attribute = 0; attribute < kUuids.size(); ++attribute) {
        // front() needs a selection that is not empty. The count ends as 1 or 2; with the shared
        // value the scan never breaks, so each of the three attributes adds 1.
        const QString &first = selected.front().values[attribute];
        qsizetype count = 1;
        for (const PlainItem &item : selected) {
            if (item.values[attribute] != first) {
                ++count;
                break;
            }
        }
        distinct += count;
    }
    // The sum makes the result depend on every set and scan. For the items of itemAt it is 3 *
    // 100,000 distinct names, sizes and paths, plus 2 + 2 days, plus 3, which is 300,007.
    return names.size() + sizes.size() + paths.size() + created.size() + modified.size() + distinct;
}

// A library window over the items, every row selected.
struct Window
{
    Window()
    {
        const QString library = home.filePath(u"Bench.tqlib"_s);
        if (!QDir().mkpath(library)
            || !platform::PropertyList::writeFile(
                library + u"/info.plist"_s,
                QVariantMap{{u"name"_s, u"Bench"_s}, {u"dataVersion"_s, qint64(1)}})) {
            std::abort();
        }
        platform::Error error;
        controller
            = TVKLibraryWindowController::initWithLibraryFolderUrl(library, false, 1, &error);
        if (!controller) {
            std::fputs("benchmark: the library does not open\n", stderr);
            std::abort();
        }
        controller->showWindow();
        QElapsedTimer waited;
        waited.start();
        // The inner controller and its list appear only while events are processed, so the loop
        // turns the event loop itself and gives up after 20 seconds.
        while (!inner() || !inner()->listViewController()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (waited.elapsed() > 20000) {
                std::fputs("benchmark: the library window is not ready\n", stderr);
                std::abort();
            }
        }
        QVariantList attributes;
        for (qsizetype i = 0; i < kUuids.size(); ++i) {
            attributes.append(QVariantMap{{u"uuid"_s, kUuids[i]},
                                          {u"type"_s, kTextType},
                                          {u"name"_s, QString(u"Text "_s + QString::number(i))}});
            // Each attribute gets its column before replaceItems writes values under the same
            // uuids.
            if (!TVKInnerLibrarySQLiteItemsFileWeakHelper(inner()).addNewBlobColumnWithName(
                    kUuids[i], nullptr)) {
                std::abort();
            }
        }
        if (!platform::PropertyList::writeFile(library + u"/attributes.plist"_s, attributes)) {
            std::abort();
        }
        std::vector<std::shared_ptr<TVKItem>> items;
        for (int i = 0; i < kItemCount; ++i) {
            items.push_back(itemAt(i));
            const TVKFileSystemAttributes facts = items.back()->fileSystemAttributes();
            QStringList values;
            for (const QString &uuid : kUuids) {
                values.append(items.back()->valueForKeyAssumingUuidStringKey(uuid).toString());
            }
            plain.push_back({facts.fileName(), facts.filePath(), facts.fileSize().value_or(0),
                             facts.fileCreationDate(), facts.fileContentModificationDate(),
                             values});
        }
        TVKInnerLibrarySQLiteItemsFileWeakHelper file(inner());
        // The chain stops at the first step that fails. The file is closed after the writing and
        // before the items are loaded back from it.
        if (!file.openForReplacingItemsUsingAttributeUuidStrings(
                kUuids, QStringList(kUuids.size(), kTextType), nullptr)
            || !file.replaceItems(items, nullptr) || !file.closeAfterReplacingItems()
            || !inner()->loadAllItemsFromDiskWithError(&error)) {
            std::abort();
        }
        // The list gets its rows and the table is reloaded before the selection, which refers to
        // rows by position.
        inner()->innerLibraryItemsHelper()->filterAndSortForItem(&row, {});
        inner()->listViewController()->reloadTableView();
        rightPane()->refreshEntireAttributesPane();
        QList<quint64> all;
        // These are row positions from 0, not item ids, which start at 1.
        for (quint64 i = 0; i < quint64(kItemCount); ++i) {
            all.append(i);
        }
        inner()->listViewController()->selectTableViewRowIndexes(all);
        // A partial selection would give the inspectors less work than the baseline and make the
        // ratio look better than it is.
        if (inner()->selectedRows().size() != size_t(kItemCount)) {
            std::abort();
        }
    }

    // Gives null while there is no controller or no inner controller yet, which the waiting loop
    // in the constructor relies on.
    TVKInnerLibraryViewController *inner() const
    {
        return controller ? dynamic_cast<TVKInnerLibraryViewController *>(
                   controller->innerLibraryViewController())
                          : nullptr;
    }
    // Needs inner() to be non-null, so it may be called only after that waiting loop has ended.
    TVKRightPaneViewController *rightPane() const
    {
        return dynamic_cast<TVKRightPaneViewController *>(inner()->rightPaneViewController());
    }

    // Every item, in id order.
    class LibraryRow final : public TVKGeneralSidebarItemProtocol
    {
    public:
        std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                           TVKInnerLibraryControllerInterface *) override
        {
            return allItems.rows();
        }
    };

    // Declared first and therefore destroyed last: the folder is still there while the controller
    // is torn down.
    QTemporaryDir home;
    std::unique_ptr<TVKLibraryWindowController> controller;
    LibraryRow row;
    std::vector<PlainItem> plain;
};

// Held by pointer so that main can pass a function that destroys it. Left to static destruction,
// the widgets would go only after main has returned.
std::unique_ptr<Window> theWindow;

void BM_RightPaneUpdate(benchmark::State &state)
{
    if (!theWindow) {
        theWindow = std::make_unique<Window>();
    }
    TVKRightPaneViewController *rightPane = theWindow->rightPane();
    Times ours;
    Times plain;
    // Timing is not paused for the baseline, so the time the framework prints covers both sides;
    // the ratio comes from the separate sums in ours and plain.
    for (auto _ : state) {
        addTimes(&ours, [&] {
            rightPane->updateFileSystemPaneBasedOnCurrentlySelectedItems();
            rightPane->refreshValuesOfExistingTextFields();
        });
        addTimes(&plain, [&] { benchmark::DoNotOptimize(baseline(theWindow->plain)); });
    }
    state.counters["ratio"] = ours.wall / plain.wall;
    std::printf("ratio=%.2f\n", ours.wall / plain.wall);
}
BENCHMARK(BM_RightPaneUpdate)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return benchwindows::main(argc, argv, {}, {}, [] { theWindow.reset(); });
}
