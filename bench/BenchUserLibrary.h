#pragma once

// What the benchmarks of a user's library in its window share: the library of 100,000 or
// 1,000,000 items with six attributes (three texts, two numbers, a date) and three regular lists
// of 1/1000, 1/50 and the first tenth of the items, and its opening in a library window offscreen
// until the item list has painted its rows.

#include "BenchItems.h"
#include "companion/QLMPropertyListRepresentationChef.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/PropertyList.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/list/TVKListTableView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace benchuserlibrary {

using namespace Qt::StringLiterals;

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "benchmark: %s\n", what);
    std::abort();
}

// The user's regular lists, as the program stores them in sidebar-items.plist.
inline bool writeLists(const QString &folder, int itemCount)
{
    struct List
    {
        QString title;
        int every;
        int upTo;
    };
    const List lists[] = {{u"Favourites"_s, 1000, itemCount},
                          {u"To read"_s, 50, itemCount},
                          {u"Board papers"_s, 1, itemCount / 10}};
    std::vector<std::shared_ptr<TVKInnerLibraryRegularListItem>> items;
    for (const List &list : lists) {
        QSet<quint64> ids;
        for (int i = 0; i < list.upTo; i += list.every) {
            ids.insert(quint64(i + 1));
        }
        auto item = std::make_shared<TVKInnerLibraryRegularListItem>(std::move(ids));
        item->setTitle(list.title);
        items.push_back(std::move(item));
    }
    using Chef = QLMPropertyListRepresentationChef;
    const QVariant cooked
        = Chef::cookedPropertyListRepresentationFromObject(Chef::variantListFromObjects(items));
    platform::Error error;
    const QByteArray data = platform::PropertyList::writeXml(cooked, &error);
    return !data.isEmpty()
        && platform::PropertyList::writeDataAtomically(
            folder + u'/' + TVKInnerLibraryStoredSidebarItemsHelper::kSidebarItemsFileName, data,
            &error);
}

// The user's library "Reports" of `itemCount` items at `folder`.
inline bool writeUserLibrary(const QString &folder, int itemCount)
{
    return benchitems::copyAsLibraryFolder(
               benchitems::library(itemCount, benchitems::kUserAttributes), folder, u"Reports"_s)
        && writeLists(folder, itemCount);
}

// A fresh copy of the user's library of `itemCount` items, in a folder of its own that goes with
// the returned object; the library is written once per run and copied after that.
struct LibraryCopy
{
    QTemporaryDir home;
    QString folder;
};

inline std::unique_ptr<LibraryCopy> userLibraryCopy(int itemCount)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir> &original = made[itemCount];
    if (!original) {
        original = std::make_unique<QTemporaryDir>();
        if (!writeUserLibrary(original->filePath(u"Reports.tqlib"_s), itemCount)) {
            fail("the library cannot be made");
        }
    }
    auto copy = std::make_unique<LibraryCopy>();
    copy->folder = copy->home.filePath(u"Reports.tqlib"_s);
    const QString from = original->filePath(u"Reports.tqlib"_s);
    if (!QDir().mkpath(copy->folder)) {
        fail("the library cannot be copied");
    }
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        if (!QFile::copy(from + u'/' + name, copy->folder + u'/' + name)) {
            fail("the library cannot be copied");
        }
    }
    return copy;
}

// Sees the paintings of item lists' tables: `painted` once a table painted while its model had
// `rows` rows.
struct ListPaintWatcher final : QObject
{
    explicit ListPaintWatcher(int count) : rows(count) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            const auto *table = dynamic_cast<const TVKListTableView *>(watched->parent());
            painted = table && table->viewport() == watched && table->model()
                && table->model()->rowCount() == rows;
        }
        return false;
    }

    int rows;
    bool painted = false;
};

// Makes the library window's controller over the library at `folder`, before its window shows.
inline std::unique_ptr<TVKLibraryWindowController> libraryWindowController(const QString &folder)
{
    platform::Error error;
    std::unique_ptr<TVKLibraryWindowController> controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    if (!controller) {
        fail("the library does not open");
    }
    return controller;
}

// Shows the window of `controller` and returns once its list has painted `rows` rows.
inline void showUntilListed(TVKLibraryWindowController *controller, int rows)
{
    ListPaintWatcher watcher(rows);
    qApp->installEventFilter(&watcher);
    controller->showWindow();
    QElapsedTimer waited;
    waited.start();
    while (!controller->isReady() || !watcher.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (waited.elapsed() > 300000) {
            fail("the library window does not list the items");
        }
    }
    qApp->removeEventFilter(&watcher);
}

// Opens the library at `folder` in a window and returns once its list has painted `rows` rows.
inline std::unique_ptr<TVKLibraryWindowController> openUntilListed(const QString &folder, int rows)
{
    std::unique_ptr<TVKLibraryWindowController> controller = libraryWindowController(folder);
    showUntilListed(controller.get(), rows);
    return controller;
}

// Closes the window gracefully and lets the controller go.
inline void closeDown(std::unique_ptr<TVKLibraryWindowController> controller)
{
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace benchuserlibrary
