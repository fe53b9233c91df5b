#include "ListTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "library/inner/TVKInnerLibrarySidebarSelectionNotificationObserver.h"
#include "storage/LibraryFolderFixture.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "support/TestSupport.h"
#include "views/list/TVKListDelegate.h"
#include "views/list/TVKListViewController.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

// The widths of columns that no stored layout sizes (a new library, a column shown for the first
// time): as wide as the column's usual text in the font and the locale in use.

namespace {

// The application's font, and so that of the widgets made meanwhile, while it exists; a point
// size of 0 leaves it as it is.
struct ApplicationFont
{
    explicit ApplicationFont(qreal pointSize) : m_previous(QApplication::font())
    {
        if (pointSize > 0) {
            QFont font = m_previous;
            font.setPointSizeF(pointSize);
            QApplication::setFont(font);
        }
    }
    ~ApplicationFont() { QApplication::setFont(m_previous); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_previous;
};

// Items added, modified and created late in the evening of the 28th of each month of this year,
// and on 16 December a second before midnight, with sizes just below a unit.
listtest::Items itemsOfThisYear()
{
    const int year = QDate::currentDate().year();
    std::vector<QDateTime> dates{QDateTime(QDate(year, 12, 16), QTime(23, 59, 59), Qt::LocalTime)};
    for (int month = 1; month <= 12; ++month) {
        dates.emplace_back(QDate(year, month, 28), QTime(22, 58, 58), Qt::LocalTime);
    }
    listtest::Items items;
    quint64 itemId = 0;
    for (const QDateTime &date : dates) {
        const qint64 size = std::array<qint64, 4>{999, 999999, 999999999, 999999999999}[itemId % 4];
        items.push_back(std::make_shared<TVKItem>(
            ++itemId, u"Item"_s, date, true,
            TVKFileSystemAttributes(date, date, u"pdf"_s, u"Item.pdf"_s, u"/home/user"_s, size),
            QVariantMap()));
    }
    return items;
}

} // namespace

TEST(TVKListDefaultWidths, ANewLibrarysColumnsShowTheirDatesAndSizesWhole)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        qreal pointSize;
    };
    const Case cases[] = {
        {"C locale (day, month name, year, seconds)", QLocale::c(), 0},
        {"C locale, a large font", QLocale::c(), 15},
        {"US English", QLocale(QLocale::English, QLocale::UnitedStates), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const listtest::DefaultLocale locale(c.locale);
        const ApplicationFont font(c.pointSize);
        QTemporaryDir folder(testsupport::processTemporaryFolder() + u"/Widths-XXXXXX"_s);
        libraryfolder::TestLibraryWindowController window(folder.path());
        libraryfolder::TestInnerLibraryController inner(&window);
        listtest::Items items = itemsOfThisYear();
        TVKListViewController list(&inner, listtest::providerOf(&items));
        TVKListTableView *table = list.listTableView();
        // What the library gives the Library row of a new library.
        list.setTableColumnLayoutWithPropertyListRepresentation(
            TVKInnerLibrarySidebarSelectionNotificationObserver::defaultTableColumnLayout(
                TVKSidebarLibraryItem::kIdentifier, &list));
        list.reloadTableView();
        // And the columns that the header menu shows later, at their first width.
        for (const QString &identifier : {TVKItemKeys::lastResolvedFileContentModificationDate,
                                          TVKItemKeys::lastResolvedFileSize}) {
            table->columns()->setHidden(table->columns()->indexOfIdentifier(identifier), false);
        }
        table->resize(1600, 600);
        table->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        for (const QString &identifier :
             {TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileContentModificationDate,
              TVKItemKeys::lastResolvedFileSize}) {
            const int column = table->columns()->indexOfIdentifier(identifier);
            for (int row = 0; row < int(items.size()); ++row) {
                const QModelIndex index = list.dataSource()->index(row, column);
                EXPECT_TRUE(listtest::cellIsDrawnWhole(*table, index))
                    << qPrintable(table->listDelegate()->textForCell(index));
            }
        }
    }
}
