// A graceful close whose save fails: the window stays with the library in memory, the user is
// told the library and the cause, and chooses to try again, close without saving, or keep it.

#include "library/inner/InnerLibraryTestSupport.h"

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <QTimer>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace librarytest;
using innerlibrarytest::innerOf;
using testsupport::waitUntil;

namespace {

// A name that needs pages the items' database does not have yet, so that a full disk refuses it.
const QString kLongName = QString(20000, u'r');

// A ready library holding one item, "Paper".
OpenedLibrary openLibraryWithOneItem(const QString &name)
{
    OpenedLibrary opened = openReadyLibrary(name);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    EXPECT_NE(inner, nullptr);
    if (!inner) {
        return opened;
    }
    TVKInnerLibrarySQLiteItemsFileWeakHelper file(inner);
    EXPECT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings({}, {}, nullptr));
    const QDateTime added(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc());
    const std::vector<std::shared_ptr<TVKItem>> items{std::make_shared<TVKItem>(
        quint64(1), u"Paper"_s, added, true,
        TVKFileSystemAttributes(added, added, u"pdf"_s, u"Paper.pdf"_s, u"/docs"_s, 10),
        QVariantMap())};
    EXPECT_TRUE(file.replaceItems(items, nullptr));
    EXPECT_TRUE(file.closeAfterReplacingItems());
    platform::Error error;
    EXPECT_TRUE(inner->loadAllItemsFromDiskWithError(&error)) << qPrintable(error.description());
    return opened;
}

std::shared_ptr<TVKItem> itemInMemory(const TVKLibraryWindowController *controller)
{
    const TVKInnerLibraryViewController *inner = innerOf(controller);
    if (!inner || inner->innerLibraryItemsHelper()->allItemsSet().empty()) {
        return nullptr;
    }
    return inner->innerLibraryItemsHelper()->allItemsSet().front();
}

// The user's two edits: the item renamed, a list added.
void renameTheItemAndAddAList(TVKLibraryWindowController *controller)
{
    const std::shared_ptr<TVKItem> item = itemInMemory(controller);
    ASSERT_NE(item, nullptr);
    item->setName(kLongName);
    item->setModified(true);
    controller->libraryNewList();
}

// The item's name in items.sqlite3.
QString nameOnDisk(const QString &folder)
{
    std::unique_ptr<TVKSQLiteFile> file = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(
        folder + u"/items.sqlite3"_s, u"Item"_s);
    QVariantList row;
    if (!file
        || !file->prepareForGettingAllRowsWithColumnNames({u"name"_s}, {TVKSQLiteFile::TextColumn})
        || !file->data(&row) || row.isEmpty()) {
        return u"(unread)"_s;
    }
    file->finalizeGetAllRows();
    file->close();
    return row.constFirst().toString();
}

qsizetype listsOnDisk(const QString &folder)
{
    return platform::PropertyList::readFile(folder + u"/sidebar-items.plist"_s).toList().size();
}

} // namespace

// On a full disk and on a library made read-only, a close keeps the window, the edits and the
// library's mark as open after Cancel, names the library and the cause, and saves everything
// once the disk takes it again: Try Again after space was freed, then the window closes.
TEST(TVKLibraryWindowControllerFailedSave, KeepsTheWindowAndItsEditsUntilTheyCanBeSaved)
{
    struct Case
    {
        const char *name;
        int code;
        QString cause;
        QString tryAgain;
    };
    const Case cases[] = {
        {"full disk", ENOSPC, u"The disk is full."_s,
         u"Try Again saves it once more, for example once space has been freed."_s},
        {"read-only library", EACCES, u"The library cannot be written."_s,
         u"Try Again saves it once more, for example once the library can be written."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetPresenter presenter;
        auto [folder, controller] = openLibraryWithOneItem(u"Refused"_s);
        ASSERT_TRUE(controller && controller->isReady());
        renameTheItemAndAddAList(controller.get());
        auto disk = std::make_unique<RefusingDisk>(folder, c.code);

        presenter.modalAnswer = [](const platform::Alert &) {
            return platform::AlertThirdButtonReturn; // Cancel
        };
        EXPECT_FALSE(controller->closeLibraryGracefullyAndSetOpenStatusToNo());
        ASSERT_EQ(presenter.modalAlerts.size(), 1u);
        const platform::Alert &alert = presenter.modalAlerts.front();
        EXPECT_EQ(alert.messageText, u"The library \u201cRefused\u201d could not be saved."_s);
        EXPECT_TRUE(alert.informativeText.startsWith(c.cause + u"\n\n"_s + c.tryAgain + u' '))
            << qPrintable(alert.informativeText);
        EXPECT_EQ(alert.buttonTitles, (QStringList{u"Try Again"_s, u"Don't Save"_s, u"Cancel"_s}));
        EXPECT_FALSE(controller->isClosed());
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_EQ(isOpenOf(folder), u"YES"_s);
        ASSERT_NE(itemInMemory(controller.get()), nullptr);
        EXPECT_EQ(itemInMemory(controller.get())->name(), kLongName);
        EXPECT_EQ(innerOf(controller.get())->storedSidebarItemsArray()->size(), 1u);
        EXPECT_EQ(nameOnDisk(folder), u"Paper"_s);
        EXPECT_EQ(listsOnDisk(folder), 0);

        // Space is freed while the question is up; Try Again saves it all and closes.
        presenter.modalAlerts.clear();
        presenter.modalAnswer = [&disk](const platform::Alert &) {
            disk.reset();
            return platform::AlertFirstButtonReturn;
        };
        EXPECT_TRUE(controller->closeLibraryGracefullyAndSetOpenStatusToNo());
        EXPECT_EQ(presenter.modalAlerts.size(), 1u);
        EXPECT_TRUE(controller->isClosed());
        EXPECT_FALSE(controller->window()->isVisible());
        EXPECT_EQ(isOpenOf(folder), u"NO"_s);
        EXPECT_EQ(nameOnDisk(folder), kLongName);
        EXPECT_EQ(listsOnDisk(folder), 1);
    }
}

// Each part is saved on its own: with only the items' database full, the list is saved, and
// Don't Save closes the library with the mark cleared and the rename given up.
TEST(TVKLibraryWindowControllerFailedSave, DontSaveClosesWithoutWhatCouldNotBeSaved)
{
    SheetPresenter presenter;
    auto [folder, controller] = openLibraryWithOneItem(u"Partly"_s);
    ASSERT_TRUE(controller && controller->isReady());
    renameTheItemAndAddAList(controller.get());
    RefusingDisk disk(folder, ENOSPC, /*databases=*/true, /*propertyLists=*/false);

    presenter.modalAnswer = [](const platform::Alert &) {
        return platform::AlertSecondButtonReturn; // Don't Save
    };
    EXPECT_TRUE(controller->closeLibraryGracefullyAndSetOpenStatusToNo());
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_EQ(isOpenOf(folder), u"NO"_s);
    EXPECT_EQ(nameOnDisk(folder), u"Paper"_s);
    EXPECT_EQ(listsOnDisk(folder), 1);
}

// The close box of the library window asks the same question as a real alert; Escape answers
// Cancel, and the window stays with its library marked open.
TEST(TVKLibraryWindowControllerFailedSave, EscapeOnTheQuestionKeepsTheWindow)
{
    platform::widgets::WidgetAlertPresenter widgets;
    platform::AlertPresenter *previous = platform::Alerts::presenter();
    platform::Alerts::setPresenter(&widgets);
    const auto restore = qScopeGuard([previous] { platform::Alerts::setPresenter(previous); });
    auto [folder, controller] = openLibraryWithOneItem(u"Escaped"_s);
    ASSERT_TRUE(controller && controller->isReady());
    renameTheItemAndAddAList(controller.get());
    RefusingDisk disk(folder, ENOSPC);

    QString asked;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    escape.start(10);
    EXPECT_FALSE(controller->window()->close());
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    escape.stop();
    // The question ran in a loop of its own inside that wait: the close has ended.
    EXPECT_EQ(asked, u"The library \u201cEscaped\u201d could not be saved."_s);
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(isOpenOf(folder), u"YES"_s);
    EXPECT_EQ(itemInMemory(controller.get())->name(), kLongName);
    disk.free();
    controller->closeLibrary();
}
