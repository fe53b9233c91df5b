/*
 * Checks the menu that a list header opens to show and hide columns. The fixture joins a library
 * folder, its attributes file, a list table and the menu delegate; tests open the menu at a header
 * point, read its items as text and trigger one as a user would. The menu is built anew from the
 * attributes file and the table's columns at each opening, so tests change either one between
 * openings. Counters separate changes attributed to the user from moves the program makes itself.
 */
#include "views/list/TVKListHeaderMenuDelegate.h"

#include "ListTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "platform/PropertyList.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using listtest::builtInColumns;

namespace {

const QString kAlpha = u"0A1B2C3D-4E5F-4789-ABCD-EF0123456789"_s;
const QString kBeta = u"1B2C3D4E-5F60-4789-ABCD-EF0123456789"_s;
// Listed in the attributes file but given no column in the table, so the menu must leave it out.
const QString kWithoutColumn = u"2C3D4E5F-6071-4789-ABCD-EF0123456789"_s;

QVariantMap attribute(const QString &uuid, const QString &name)
{
    return {
        {u"uuid"_s, uuid}, {u"type"_s, u"com.quillmarsh.Tamsel.type.text"_s}, {u"name"_s, name}};
}

// A library folder whose attributes file the menu reads through an inner library controller
// made for it (never opened), and a list table with every built-in column and two attribute
// columns, the existence column first and hidden.
class ListHeaderMenuTest : public ::testing::Test
{
protected:
    // Builds from the bottom up: the folder and its attributes file first, then the controllers
    // that read them, then the table, and last the delegate that needs both table and list. The
    // observers are added at the end, so the setup itself isn't counted.
    ListHeaderMenuTest()
    {
        folder = librarytest::makeLibrary(u"Header Menu.tqlib"_s,
                                          librarytest::namedInfo(u"Header Menu"_s));
        // Beta is written before Alpha so that a menu in file order would fail the test that
        // expects the order of the names.
        writeAttributes({attribute(kBeta, u"Beta & Co"_s), attribute(kAlpha, u"Alpha"_s),
                         attribute(kWithoutColumn, u"Gamma"_s)});
        platform::Error error;
        window = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        EXPECT_NE(window, nullptr);
        inner = std::make_unique<TVKInnerLibraryViewController>(window.get());

        std::vector<std::pair<QString, QString>> columns = builtInColumns();
        columns.emplace_back(kBeta, u"Beta & Co"_s);
        columns.emplace_back(kAlpha, u"Alpha"_s);
        table = std::make_unique<listtest::ListTable>(5, columns);
        table->columns->setHidden(table->column(TVKItemKeys::lastResolvedExistenceStatus), true);
        list = std::make_unique<listtest::FakeListViewController>(&table->view, inner.get());
        delegate = std::make_unique<TVKListHeaderMenuDelegate>(&table->view, list.get());
        table->view.resize(1400, 300);
        table->view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table->view));
        hiddenStatusToken = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKListTableViewTableColumnHiddenStatusChangedNotification, &table->view,
            platform::NotificationQueue::Main, [this](const platform::Notification &) {
                // The table's flag is up while the program changes the layout, so only posts made
                // while it is down count as the user's.
                hiddenStatusPostsByUser
                    += table->view.columnLayoutIsChangingNotBecauseOfUserAction() ? 0 : 1;
            });
        QObject::connect(table->columns, &TVKListTableColumnSet::columnDidMove, [this] {
            movesByUser += table->view.columnLayoutIsChangingNotBecauseOfUserAction() ? 0 : 1;
        });
    }

    // Closes a menu left open by a test while the table and the list it refers to still exist; the
    // members are destroyed only after this body.
    ~ListHeaderMenuTest() override
    {
        if (delegate && delegate->menu()) {
            delegate->menu()->hide();
        }
    }

    void writeAttributes(const QVariantList &attributes)
    {
        // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(platform::PropertyList::writeFile(folder + u"/attributes.plist"_s, attributes));
    }

    void hide(const QString &identifier)
    {
        table->columns->setHidden(table->column(identifier), true);
    }

    // Opens the menu for a click on the header of `identifier` (or right of every column when it
    // is empty) and answers its items as "title" or "[x] title", "-" for a separator.
    QStringList openMenuAt(const QString &identifier)
    {
        // For an empty identifier the point lies 40 pixels beyond the end of the last section,
        // where no column is hit. The view is 1400 wide to leave room for that.
        const QPoint point = identifier.isEmpty()
            ? QPoint(table->view.horizontalHeader()->length() + 40,
                     table->view.horizontalHeader()->height() / 2)
            : table->headerPoint(identifier);
        delegate->popUpMenuForHeaderPoint(point);
        QStringList items;
        for (const QAction *item : delegate->menu()->actions()) {
            items.append(item->isSeparator()
                             ? u"-"_s
                             : (item->isChecked() ? u"[x] "_s : QString()) + item->text());
        }
        return items;
    }

    // Finds the item by the column identifier stored as its data, so titles and escaping don't
    // matter. It returns straight after the trigger, and a missing item fails the test.
    void choose(const QString &identifier)
    {
        for (QAction *item : delegate->menu()->actions()) {
            if (item->data() == QVariant(identifier)) {
                item->trigger();
                delegate->menu()->hide();
                return;
            }
        }
        ADD_FAILURE() << "no item for " << qPrintable(identifier);
    }

    testsupport::RecordingAlertPresenter presenter;
    QString folder;
    // Members are destroyed in reverse order, so the delegate goes before the list and table it
    // points to, and the list before the inner controller. Keep this order when adding members.
    std::unique_ptr<TVKLibraryWindowController> window;
    std::unique_ptr<TVKInnerLibraryViewController> inner;
    std::unique_ptr<listtest::ListTable> table;
    std::unique_ptr<listtest::FakeListViewController> list;
    std::unique_ptr<TVKListHeaderMenuDelegate> delegate;
    platform::NotificationToken hiddenStatusToken;
    int hiddenStatusPostsByUser = 0;
    int movesByUser = 0;
};

TEST_F(ListHeaderMenuTest, OffersTheBuiltInColumnsInTwoGroupsThenTheAttributesByName)
{
    for (const QString &identifier :
         {TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileCreationDate,
          TVKItemKeys::lastResolvedFilePath, kBeta}) {
        hide(identifier);
    }
    // The ampersand in "Beta & Co" is doubled because a single one in a menu title marks a
    // shortcut letter. Hidden columns are listed without a check mark, while the existence column
    // isn't offered at all.
    EXPECT_EQ(openMenuAt(TVKItemKeys::name),
              (QStringList{u"[x] Name"_s, u"Date Added"_s, u"-"_s, u"[x] Date Modified"_s,
                           u"Date Created"_s, u"[x] Type"_s, u"[x] File Name"_s, u"Path"_s,
                           u"[x] Size"_s, u"-"_s, u"[x] Alpha"_s, u"Beta && Co"_s}));
    EXPECT_TRUE(presenter.alerts.empty());
    EXPECT_TRUE(delegate->menu()->isVisible());
    EXPECT_TRUE(delegate->menu()->grab().save(testsupport::outputFolder()
                                              + u"/item-list-header-menu.png"_s));
    delegate->menu()->hide();

    // Only the columns the table has; no attributes, no third separator.
    table->columns->removeColumn(table->column(TVKItemKeys::lastResolvedFileName));
    writeAttributes({});
    EXPECT_EQ(openMenuAt(TVKItemKeys::name),
              (QStringList{u"[x] Name"_s, u"Date Added"_s, u"-"_s, u"[x] Date Modified"_s,
                           u"Date Created"_s, u"[x] Type"_s, u"Path"_s, u"[x] Size"_s}));
    delegate->menu()->hide();

    // A list without its controller offers the built-in columns alone.
    writeAttributes({attribute(kAlpha, u"Alpha"_s)});
    list.reset();
    // Seven built-in columns and one separator, although the file holds Alpha again.
    EXPECT_EQ(openMenuAt(TVKItemKeys::name).size(), 8);
}

// The chosen column goes in front of the clicked one. Two clicks differ: on the existence column
// it goes behind, so that column stays first, and right of the last column it goes to the end of
// the shown ones.
TEST_F(ListHeaderMenuTest, AChosenHiddenColumnIsShownNextToTheClickedHeader)
{
    const QString existence = TVKItemKeys::lastResolvedExistenceStatus;
    const QString name = TVKItemKeys::name;
    const QString dateAdded = TVKItemKeys::dateAdded;
    const QString size = TVKItemKeys::lastResolvedFileSize;
    const QString type = TVKItemKeys::lastResolvedFileExtension;
    struct Case
    {
        const char *name;
        bool existenceShown;
        QString clicked; // empty: right of the last column
        QString chosen;
        QStringList shownAfter;
    };
    // With Name, Date Added and Size shown, choosing Alpha on Size gives Name, Date Added, Alpha,
    // Size. With the existence column shown, a click on it and a click on Name both put Type
    // between the two.
    const Case cases[] = {
        {"the third shown column", false, size, kAlpha, {name, dateAdded, kAlpha, size}},
        {"the second shown column", false, dateAdded, type, {name, type, dateAdded, size}},
        {"the first column", false, name, kBeta, {kBeta, name, dateAdded, size}},
        {"the existence column", true, existence, type, {existence, type, name, dateAdded, size}},
        {"the column after the existence column",
         true,
         name,
         type,
         {existence, type, name, dateAdded, size}},
        {"right of the last column", false, QString(), kBeta, {name, dateAdded, size, kBeta}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown: Name, Date Added, Size, after the existence column when it is shown; hidden
        // the existence column stands last.
        QList<int> shown{table->column(name), table->column(dateAdded), table->column(size)};
        if (c.existenceShown) {
            shown.prepend(table->column(existence));
        }
        // The table order must name every column, so the hidden ones follow the shown ones. The
        // existence column is skipped in the loop and, when hidden, appended last.
        QList<int> order = shown;
        for (int logical = 0; logical < table->columns->count(); ++logical) {
            if (!order.contains(logical) && logical != table->column(existence)) {
                order.append(logical);
            }
        }
        if (!c.existenceShown) {
            order.append(table->column(existence));
        }
        // The cases share one table, so each sets the visibility of all columns again and undoes
        // what the case before it showed.
        for (int logical = 0; logical < table->columns->count(); ++logical) {
            table->columns->setHidden(logical, !shown.contains(logical));
        }
        table->columns->setTableOrder(order);
        // Reset after the layout is prepared, so that only the menu's own changes are counted.
        hiddenStatusPostsByUser = 0;
        movesByUser = 0;

        openMenuAt(c.clicked);
        choose(c.chosen);
        EXPECT_EQ(table->shownInTableOrder(), c.shownAfter);
        // The column's new visibility is the user's change; its move is the program's.
        EXPECT_EQ(hiddenStatusPostsByUser, 1);
        EXPECT_EQ(movesByUser, 0);
        // Both flags must be down again after the choice, or the user's next change would be taken
        // for the program's.
        EXPECT_FALSE(table->view.columnLayoutIsChangingNotBecauseOfUserAction());
        EXPECT_FALSE(table->view.sortDescriptorsAreChangingNotBecauseOfUserAction());
    }

    // A shown column chosen is hidden, in place.
    const QStringList order = table->columns->identifiersInTableOrder();
    hiddenStatusPostsByUser = 0;
    openMenuAt(name);
    choose(dateAdded);
    EXPECT_TRUE(table->columns->isHidden(table->column(dateAdded)));
    // The order still contains the hidden column at its old position, so showing or hiding alone
    // doesn't move anything.
    EXPECT_EQ(table->columns->identifiersInTableOrder(), order);
    EXPECT_EQ(hiddenStatusPostsByUser, 1);
}

// Goes through a real context menu event, unlike the tests that call the delegate directly, and so
// depends on attachToTableView having been called.
TEST_F(ListHeaderMenuTest, ASecondaryClickOnTheHeaderOpensTheMenuThere)
{
    delegate->attachToTableView();
    QHeaderView *header = table->view.horizontalHeader();
    const QPoint point = table->headerPoint(TVKItemKeys::dateAdded);
    // The event carries the point in viewport coordinates and on the screen. It is sent to the
    // header's viewport, the widget that receives mouse input, and clickedPoint must give back the
    // viewport one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                            header->viewport()->mapToGlobal(point));
    QApplication::sendEvent(header->viewport(), &event);
    EXPECT_TRUE(delegate->menu()->isVisible());
    EXPECT_EQ(delegate->clickedPoint(), point);
    // Eight built-in columns, two attributes and two separators.
    EXPECT_EQ(delegate->menu()->actions().size(), 12);
}

TEST_F(ListHeaderMenuTest, AnUnreadableAttributesFileLeavesOutTheAttributesAndAlertsAfterwards)
{
    QFile attributes(folder + u"/attributes.plist"_s);
    ASSERT_TRUE(attributes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    attributes.write("not a list");
    attributes.close();
    testsupport::LogCapture log;
    const QStringList items = openMenuAt(TVKItemKeys::name);
    // Eight built-in columns and one separator; the group of attributes is gone together with the
    // separator before it.
    EXPECT_EQ(items.size(), 9) << qPrintable(items.join(u", "_s));
    EXPECT_FALSE(items.contains(u"[x] Alpha"_s));
    EXPECT_TRUE(log.contains(u"Unable to obtain attributes. Error: "_s));
    // Neither while the menu opens nor while it is open: once it is closed.
    EXPECT_TRUE(presenter.alerts.empty());
    ASSERT_TRUE(delegate->menu()->isVisible());
    // Two turns of the event loop would let an alert that was merely queued appear, so it really
    // has to wait for the menu to close.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.alerts.empty());
    delegate->menu()->hide();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !presenter.alerts.empty(); }));
    EXPECT_EQ(presenter.alerts.size(), 1u);
    EXPECT_TRUE(
        presenter.alerts.front().messageText.startsWith(u"The custom attributes of the library"_s));
    EXPECT_EQ(presenter.alerts.front().informativeText,
              u"The attributes file is damaged, or is not a file Tamsel can read. The menu offers "
              u"no columns of custom attributes; Tamsel keeps the file as it is."_s)
        << qPrintable(presenter.alerts.front().informativeText);
}

// The delegate must recover as well: the same one offers the full menu again as soon as the sheet
// has ended.
TEST_F(ListHeaderMenuTest, WhileASheetIsUpTheMenuIsEmptyAndNotShown)
{
    auto *sheet = new QDialog(&table->view);
    platform::widgets::Sheet::begin(&table->view, sheet, [](int) {});
    ASSERT_TRUE(platform::widgets::Sheet::hasAttachedSheet(&table->view));
    EXPECT_TRUE(openMenuAt(TVKItemKeys::name).isEmpty());
    EXPECT_FALSE(delegate->menu()->isVisible());
    platform::widgets::Sheet::end(&table->view, 0);
    EXPECT_EQ(openMenuAt(TVKItemKeys::name).size(), 12);
}

} // namespace
