#include "ListTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "support/TestSupport.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <optional>

using namespace Qt::StringLiterals;

// Size to fit (a double click on a header divider): the width shows the column's widest text
// whole, as the delegate asks for each row's cell, found without writing every row's text and
// without holding the window up.

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

std::shared_ptr<TVKItem> makeItem(quint64 itemId, const QString &name, const QDateTime &added,
                                  std::optional<qint64> size, const QString &extension)
{
    return std::make_shared<TVKItem>(itemId, name, added, true,
                                     TVKFileSystemAttributes(QDateTime(), QDateTime(), extension,
                                                             name + u".pdf"_s, u"/home/user"_s,
                                                             size),
                                     QVariantMap());
}

// Texts whose widths and lengths disagree (wide capitals, many narrow letters, a ligature),
// right-to-left ones, repeated and empty ones; dates on both sides of daylight-saving changes (one
// in the middle of an hour at Lord Howe Island), before 1970 and after 2038, and none; sizes just
// below a unit.
listtest::Items trickyItems()
{
    struct Row
    {
        QString name;
        QDateTime added;
        std::optional<qint64> size;
        QString extension;
    };
    const Row rows[] = {
        {u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"_s, utc(2024, 3, 31, 0, 59, 59), 999, u"pdf"_s},
        {u"WWWWWWWWWWWW"_s, utc(2024, 3, 31, 1, 0), 1500000, u"JPEG"_s},
        {u"Quarterly report 9920"_s, utc(2024, 10, 27, 0, 30), 999999, u""_s},
        {u"Quarterly report 9920"_s, utc(2024, 10, 27, 1, 30), std::nullopt, u"docx"_s},
        {QString(), utc(2024, 10, 5, 15, 10), 0, u"pdf"_s},
        {u"Fine \u00C6sthetics \uFB01nal"_s, utc(2024, 10, 5, 15, 50), 123456789012, u"pdf"_s},
        {u"Mmmm Wwww"_s, utc(2024, 4, 6, 14, 45, 58), 999999999, u"txt"_s},
        {u"Report"_s, utc(2024, 5, 28, 20, 8, 48), 42, u"pdf"_s},
        {u"Report"_s, utc(2024, 9, 28, 22, 58, 58), 42, u"pdf"_s},
        {u"Old scan"_s, utc(1965, 7, 15, 12, 0), 42, u"tiff"_s},
        {u"Plan"_s, utc(2040, 7, 15, 23, 59, 59), 7, u"pdf"_s},
        {u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"_s,
         utc(2024, 1, 1, 0, 0), 7, u"pdf"_s},
        {u"\u05E9\u05DC\u05D5\u05DD abc"_s, utc(2024, 1, 1, 0, 0), 7, u"pdf"_s},
        {u"Nothing added"_s, QDateTime(), 7, u"pdf"_s},
    };
    listtest::Items items;
    quint64 itemId = 0;
    for (const Row &row : rows) {
        items.push_back(makeItem(++itemId, row.name, row.added, row.size, row.extension));
    }
    return items;
}

// A shown list table with a Name, a Date Added, a Size and a Type column over `items`.
struct FitTable
{
    explicit FitTable(listtest::Items rows) : items(std::move(rows))
    {
        dataSource = new TVKListDataSource(view.columns(), listtest::providerOf(&items), &view);
        view.setModel(dataSource);
        for (const QString &identifier :
             {TVKItemKeys::name, TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileSize,
              TVKItemKeys::lastResolvedFileExtension}) {
            view.columns()->appendColumn({.identifier = identifier, .width = 60});
        }
        view.resize(1200, 600);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    int column(const QString &identifier) const
    {
        return view.columns()->indexOfIdentifier(identifier);
    }

    // Size to fit by brute force: the widest that the column's delegate asks for a row's cell,
    // with the grid line; 1 without text. `widestRow` is the row that asks for it.
    int everyRowsWidth(int column, int *widestRow = nullptr) const
    {
        const QStyleOptionViewItem option = view.cellOption();
        const auto *cells = qobject_cast<const TVKListCellsDelegate *>(view.itemDelegate());
        int widest = 0;
        for (int row = 0; row < dataSource->rowCount(); ++row) {
            const QModelIndex index = dataSource->index(row, column);
            if (cells->textForCell(index).isEmpty()) {
                continue;
            }
            if (const int width = cells->sizeHint(option, index).width(); width > widest) {
                widest = width;
                if (widestRow) {
                    *widestRow = row;
                }
            }
        }
        return widest == 0 ? 1 : widest + (view.showGrid() ? 1 : 0);
    }

    // A double click on the divider right of the column's header, and the width it ends with.
    int fittedWidth(int column)
    {
        QSignalSpy fitted(&view, &TVKListTableView::columnDidSizeToFit);
        emit view.horizontalHeader()->sectionHandleDoubleClicked(column);
        EXPECT_TRUE(fitted.count() > 0 || fitted.wait(10000));
        EXPECT_EQ(fitted.count(), 1);
        return view.horizontalHeader()->sectionSize(column);
    }

    listtest::Items items;
    TVKListTableView view;
    TVKListDataSource *dataSource = nullptr;
};

} // namespace

TEST(TVKListSizeToFit, AColumnFitsItsWidestTextWhole)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        const char *zone;
        std::optional<QFont> font = std::nullopt;
    };
    // The threads measure with fonts of their own, made from the list's font.
    QFont spaced;
    spaced.setFamilies({u"DejaVu Sans"_s, u"Noto Sans"_s});
    spaced.setPointSizeF(11.5);
    spaced.setItalic(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    spaced.setWordSpacing(2.5);
    spaced.setKerning(false);
    spaced.setHintingPreference(QFont::PreferNoHinting);
    const Case cases[] = {
        {"C locale (seconds, month names) in Berlin", QLocale::c(), "Europe/Berlin"},
        {"US English at Lord Howe Island (half-hour changes)",
         QLocale(QLocale::English, QLocale::UnitedStates), "Australia/Lord_Howe"},
        {"German in UTC", QLocale(QLocale::German, QLocale::Germany), "UTC"},
        {"a spaced italic font without kerning", QLocale::c(), "UTC", spaced},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const listtest::DefaultLocale locale(c.locale);
        const listtest::LocalTimeZone zone(c.zone);
        FitTable table(trickyItems());
        if (c.font) {
            table.view.setFont(*c.font);
        }
        for (const QString &identifier :
             {TVKItemKeys::name, TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileSize,
              TVKItemKeys::lastResolvedFileExtension}) {
            SCOPED_TRACE(qPrintable(identifier));
            const int column = table.column(identifier);
            int widestRow = -1;
            const int expected = table.everyRowsWidth(column, &widestRow);
            EXPECT_EQ(table.view.sizeHintForColumn(column), expected) << "every row at once";
            EXPECT_EQ(table.fittedWidth(column), expected) << "by slices and in the background";
            ASSERT_GE(widestRow, 0);
            EXPECT_TRUE(
                listtest::cellIsDrawnWhole(table.view, table.dataSource->index(widestRow, column)))
                << qPrintable(table.view.listDelegate()->textForCell(
                       table.dataSource->index(widestRow, column)));
        }
    }
}

// The divider stays where it is until the texts are measured; rows that change meanwhile are
// read again, so the width is that of the rows shown at the end.
TEST(TVKListSizeToFit, TheWidthIsThatOfTheRowsShownWhenTheSearchEnds)
{
    const listtest::DefaultLocale locale(QLocale::c());
    listtest::Items items{
        makeItem(1, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s, QDateTime(), 1, u"pdf"_s)};
    // Enough rows for several slices of reading.
    for (quint64 itemId = 2; itemId <= 20000; ++itemId) {
        items.push_back(makeItem(itemId, u"Item %1"_s.arg(itemId), QDateTime(), 1, u"pdf"_s));
    }
    FitTable table(std::move(items));
    const int name = table.column(TVKItemKeys::name);
    const int before = table.view.horizontalHeader()->sectionSize(name);

    QSignalSpy fitted(&table.view, &TVKListTableView::columnDidSizeToFit);
    emit table.view.horizontalHeader()->sectionHandleDoubleClicked(name);
    EXPECT_EQ(table.view.horizontalHeader()->sectionSize(name), before);
    // The first slice reads the wide row; then the library shows the rows without it.
    QCoreApplication::processEvents();
    table.items.erase(table.items.begin());
    table.dataSource->reloadTableView();
    ASSERT_TRUE(fitted.wait(20000));
    // Every row at once (which the test above holds against each row's cell).
    EXPECT_EQ(table.view.horizontalHeader()->sectionSize(name), table.view.sizeHintForColumn(name));
    EXPECT_EQ(fitted.count(), 1);
}

// Many rows of few texts, each repeated all over the list, and the widest name and size once,
// in the last row: every text is measured once however often it comes, and none is lost, also
// when the rows are shared out among several threads.
TEST(TVKListSizeToFit, RepeatedTextsAreMeasuredOnceAndTheWidestIsNeverLost)
{
    const listtest::DefaultLocale locale(QLocale::c());
    listtest::Items items;
    quint64 itemId = 0;
    for (int row = 0; row < 30000; ++row) {
        const int text = (row * 7919) % 500;
        items.push_back(makeItem(++itemId, u"Report %1"_s.arg(text), QDateTime(),
                                 row % 3 == 0 ? std::nullopt : std::optional<qint64>(text),
                                 u"pdf"_s));
    }
    items.push_back(
        makeItem(++itemId, u"WWWWWWWWWWWWWWWWWWWWWWWW"_s, QDateTime(), 999999999999, u"pdf"_s));
    FitTable table(std::move(items));
    for (const QString &identifier : {TVKItemKeys::name, TVKItemKeys::lastResolvedFileSize}) {
        SCOPED_TRACE(qPrintable(identifier));
        const int column = table.column(identifier);
        int widestRow = -1;
        const int expected = table.everyRowsWidth(column, &widestRow);
        EXPECT_EQ(widestRow, table.dataSource->rowCount() - 1);
        EXPECT_EQ(table.view.sizeHintForColumn(column), expected) << "every row at once";
        EXPECT_EQ(table.fittedWidth(column), expected) << "by slices and in the background";
    }
}
