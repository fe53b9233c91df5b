// The smart-list sheet's OK over a library of 100,000 items with a number attribute, in a
// library window offscreen:
//
// - BM_SmartListSheetOk: the sheet holds all of [Name contains "report 1", any of [Type is one
//   of pdf, docx; Rating is greater than 5000]]. Ours: OK's compoundItemFilter (the tree folded
//   from the rows by their editors) and what the end block then does with it, the smart list's
//   setCompoundItemFilter and filterAllItems (which hands in the type tables).
//
// Beside each run of ours, in the same iteration, a baseline filters the same items with the same
// tree built by hand (filterItems of the companion's filters). The counter "ratio" is our
// wall-clock time over the baseline's.

#include "BenchLibrary.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/PropertyList.h"
#include "platform/widgets/WindowEvents.h"
#include "sheets/smartlist/TVKSmartListSheetWindowController.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

constexpr int kItemCount = 100000;
const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kRating = u"3A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
// Item i takes the extension at i % 3, so two of every three items pass the type rule and a txt
// item can only pass by its rating.
const QStringList kExtensions = {u"pdf"_s, u"docx"_s, u"txt"_s};

// Everything derives from i, so each run filters the same library. Item 16001 is "report 16001", a
// txt (16001 % 3 is 2) rated 6001: it passes by rating. Item 10001 is also a txt, but rated 1, so
// it fails.
std::shared_ptr<TVKItem> itemAt(int i)
{
    const QString name = u"report "_s + QString::number(i);
    const QString extension = kExtensions.at(i % kExtensions.size());
    const QDateTime date
        = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(i) * 3607);
    return std::make_shared<TVKItem>(
        quint64(i + 1), name, date, true,
        TVKFileSystemAttributes(date, date, extension, name + u'.' + extension,
                                u"/home/user/Documents/"_s + name + u'.' + extension,
                                qint64(i) * 1013),
        QVariantMap{{kRating, double(i % 10000)}});
}

// all of [Name contains "report 1", any of [Type is one of pdf, docx; Rating > 5000]]
std::shared_ptr<TVKCompoundItemFilter> tree()
{
    // Each call builds new filters, so the sheet and the baseline share none. By these rules
    // 11,111 names match (the numbers that begin with 1), less 2,036 txt items rated 5000 or
    // lower: 9,075 items.
    auto name = std::make_shared<TVKStringItemFilter>(u"name"_s);
    name->setRightHandSide(u"report 1"_s);
    auto type = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
    type->setRightHandSide(QVariantList{u"pdf"_s, u"docx"_s});
    auto rating = std::make_shared<TVKNumberItemFilter>(kRating);
    rating->setOperator(quint64(TVKItemFilterConstants::OrderedOperator::IsGreaterThan));
    rating->setRightHandSide(5000.0);
    auto any = std::make_shared<TVKCompoundItemFilter>();
    any->setMode(TVKItemFilterConstants::CompoundMode::AnyOf);
    any->subfilters() = {type, rating};
    // No mode is set here, so the outer "all of" rests on the default of the class.
    auto all = std::make_shared<TVKCompoundItemFilter>();
    all->subfilters() = {name, any};
    return all;
}

struct Window
{
    // The order matters: the folder and its info.plist exist before the library is opened, the
    // items are on disk before they are loaded, and the sheet comes last. A failed step aborts,
    // since timings over a partial library would mean nothing.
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
        // The inner controller and its list appear only as events are processed, and the steps
        // below need them. The limit of 20 seconds turns a window that never gets ready into an
        // error, not a hang.
        while (!inner() || !inner()->listViewController()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (waited.elapsed() > 20000) {
                std::fputs("benchmark: the library window is not ready\n", stderr);
                std::abort();
            }
        }
        if (!TVKInnerLibrarySQLiteItemsFileWeakHelper(inner()).addNewBlobColumnWithName(kRating,
                                                                                        nullptr)
            || !platform::PropertyList::writeFile(
                library + u"/attributes.plist"_s,
                QVariantList{QVariantMap{
                    {u"uuid"_s, kRating}, {u"type"_s, kNumberType}, {u"name"_s, u"Rating"_s}}})) {
            std::abort();
        }
        std::vector<std::shared_ptr<TVKItem>> items;
        for (int i = 0; i < kItemCount; ++i) {
            items.push_back(itemAt(i));
        }
        TVKInnerLibrarySQLiteItemsFileWeakHelper file(inner());
        // The conditions run left to right and stop at the first failure, so the items are loaded
        // only after the file was written and closed.
        if (!file.openForReplacingItemsUsingAttributeUuidStrings({kRating}, {kNumberType}, nullptr)
            || !file.replaceItems(items, nullptr) || !file.closeAfterReplacingItems()
            || !inner()->loadAllItemsFromDiskWithError(&error)) {
            std::abort();
        }
        sheet = std::make_unique<TVKSmartListSheetWindowController>(tree(), inner());
    }

    // Null until the window has created its inner controller, or if that is of another class; the
    // constructor's wait relies on this.
    TVKInnerLibraryViewController *inner() const
    {
        return controller ? dynamic_cast<TVKInnerLibraryViewController *>(
                   controller->innerLibraryViewController())
                          : nullptr;
    }

    // Members are destroyed in reverse order: the sheet goes before the controller whose library
    // it was given, and the temporary folder goes last.
    QTemporaryDir home;
    std::unique_ptr<TVKLibraryWindowController> controller;
    std::unique_ptr<TVKSmartListSheetWindowController> sheet;
    TVKInnerLibrarySmartListItem smartList;
};

// Created on first use, because its widgets need the QApplication that main makes; later runs
// reuse it.
std::unique_ptr<Window> theWindow;

void BM_SmartListSheetOk(benchmark::State &state)
{
    if (!theWindow) {
        theWindow = std::make_unique<Window>();
    }
    TVKInnerLibraryViewController *inner = theWindow->inner();
    const TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    const std::shared_ptr<TVKCompoundItemFilter> byHand = tree();
    Times ours;
    Times plain;
    size_t oursCount = 0;
    size_t plainCount = 0;
    for (auto _ : state) {
        addTimes(&ours, [&] {
            theWindow->smartList.setCompoundItemFilter(theWindow->sheet->compoundItemFilter());
            const auto shown = theWindow->smartList.filterAllItems(items->allItemsSet(), inner);
            // A null result counts as zero items, which the check after the loop rejects.
            oursCount = shown ? shown->size() : 0;
        });
        addTimes(&plain, [&] {
            // The predicate is built inside the timed part, so the baseline pays for that too.
            const TVKItemFilter::Predicate accepts
                = byHand->predicate(QLMKeyResolver::forType<TVKItem>());
            const TVKItemsStore &all = items->allItemsSet();
            plainCount = 0;
            for (TVKItemsStore::Row row = 0; row < all.rowCount(); ++row) {
                // Not every row need belong to the set, so membership is tested before the item is
                // read.
                plainCount += all.contains(row) && accepts(all.item(row)) ? 1 : 0;
            }
        });
    }
    // The ratio only means something if both sides found the same items. Two zeros would agree as
    // well, so an empty result also aborts.
    if (oursCount != plainCount || oursCount == 0) {
        std::fprintf(stderr, "benchmark: %zu items against %zu\n", oursCount, plainCount);
        std::abort();
    }
    // A ratio of 1.20 means that our path takes 20% longer than the baseline.
    state.counters["ratio"] = ours.wall / plain.wall;
    std::printf("ratio=%.2f\n", ours.wall / plain.wall);
}
BENCHMARK(BM_SmartListSheetOk)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // No display, and the program's folders in a temporary home of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Qt reads this when the QApplication is constructed, so it is set before that; a platform
        // chosen by the caller is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Declared before the application, so the folders are removed only after it is destroyed.
    QTemporaryDir base;
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString folder = base.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        // Only the owner gets access, as Qt expects of XDG_RUNTIME_DIR.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
    QApplication application(argc, argv);
    platform::widgets::WindowEvents::install();
    // QApplication has already taken its own arguments, and this removes the benchmark flags;
    // whatever is left is refused.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // As a global, the window would otherwise outlive the application, and widgets must be
    // destroyed while the QApplication still exists.
    theWindow.reset();
    return 0;
}
