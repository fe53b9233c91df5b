/*
 * Checks how the delegate turns cell values into text, and what width it finds for a column that
 * has none. The cells come from a real data source and table, but the delegate asked is the
 * fixture's own, with a fixed US English locale, so the expected texts do not hang on the default
 * locale. Only the double click at the end goes through the view and its header.
 */
#include "views/list/TVKListDelegate.h"

#include "ListItemsProvider.h"
#include "companion/TVKItemKeys.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "support/TestSupport.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The items' attribute maps are empty, so a column with this key has no value in any row.
const QString kEmptyAttribute = u"0B8E1D52-6C1B-4B6A-8E0A-3F2D1C4B5A69"_s;

// Items of 1,500 000 bytes, 1 byte (the third) and 999 bytes (the others), added on 2 March 2024.
struct Cells
{
    Cells()
    {
        // Built in local time, so that 14:05 reads as 2:05 PM in whatever zone the test runs.
        const QDateTime added(QDate(2024, 3, 2), QTime(14, 5), Qt::LocalTime);
        for (int i = 0; i < 20; ++i) {
            const TVKFileSystemAttributes file(QDateTime(), QDateTime(), u"txt"_s, u"f.txt"_s,
                                               u"/tmp"_s, i == 0 ? 1500000 : (i == 2 ? 1 : 999));
            // Ids start at 1, so row 0 is item 1. Row 3 alone is flagged as missing.
            items.push_back(std::make_shared<TVKItem>(quint64(i + 1), u"f"_s, added, i != 3, file,
                                                      QVariantMap()));
        }
        dataSource = new TVKListDataSource(view.columns(), listtest::providerOf(&items), &view);
        view.setModel(dataSource);
        for (const QString &identifier :
             {TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileSize,
              TVKItemKeys::lastResolvedExistenceStatus, kEmptyAttribute}) {
            view.columns()->appendColumn({.identifier = identifier});
        }
    }
    QModelIndex cell(int row, const QString &identifier) const
    {
        return dataSource->index(row, view.columns()->indexOfIdentifier(identifier));
    }

    listtest::Items items;
    TVKListTableView view;
    TVKListDataSource *dataSource;
    TVKListDelegate delegate{nullptr, QLocale(QLocale::English, QLocale::UnitedStates)};
};

} // namespace

TEST(TVKListDelegate, DatesAndSizesReadAsTheLocaleWritesThem)
{
    Cells cells;
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(0, TVKItemKeys::dateAdded)), u"3/2/24 2:05 PM");
    // Units go by 1000: 1500000 bytes are 1.5 MB, where units of 1024 would give about 1.4.
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(0, TVKItemKeys::lastResolvedFileSize)),
              u"1.5 MB");
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(1, TVKItemKeys::lastResolvedFileSize)),
              u"999 bytes");
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(2, TVKItemKeys::lastResolvedFileSize)),
              u"1 byte");
    // The existence column is an icon, never text; a cell without a value is empty.
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(3, TVKItemKeys::lastResolvedExistenceStatus)),
              QString());
    EXPECT_EQ(cells.delegate.textForCell(cells.cell(0, kEmptyAttribute)), QString());
}

// Beside the widest text (TVKListSizeToFitTest): a column without text and a call without a model.
TEST(TVKListDelegate, SizeToFitWithoutTextGivesOne)
{
    Cells cells;
    const QStyleOptionViewItem option = cells.view.cellOption();
    const int empty = cells.view.columns()->indexOfIdentifier(kEmptyAttribute);
    // 1 and not 0 when no row has text. The view raises it to the column's minimum width, as the
    // double click below shows.
    EXPECT_EQ(cells.delegate.sizeToFitWidthOfColumn(cells.dataSource, empty, option), 1);
    const int existence
        = cells.view.columns()->indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus);
    EXPECT_EQ(cells.delegate.sizeToFitWidthOfColumn(cells.dataSource, existence, option), 1)
        << "icons only";

    testsupport::LogCapture log;
    // A missing model gives a fixed 100 and a log line, which tells it apart from the 1 of a
    // column that is merely empty.
    EXPECT_EQ(cells.delegate.sizeToFitWidthOfColumn(nullptr, 0, option), 100);
    EXPECT_TRUE(log.contains(u"Returning default width. Should probably never happen."_s));

    // A double click on the divider: the narrowest the column may be.
    QSignalSpy fitted(&cells.view, &TVKListTableView::columnDidSizeToFit);
    emit cells.view.horizontalHeader()->sectionHandleDoubleClicked(empty);
    // wait() sees only signals sent after it is called, so it succeeds because the view fits the
    // column later, from the event loop, and not within the emit above.
    ASSERT_TRUE(fitted.wait());
    EXPECT_EQ(cells.view.columns()->width(empty), cells.view.columns()->column(empty).minimumWidth);
}
