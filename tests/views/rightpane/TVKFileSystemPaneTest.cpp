/*
 * Selects sets of rows in a library and checks the name, size, dates and path that the file-system
 * pane shows for them. The first test uses the fixture's default items to go through the possible
 * answers, with the switch between the view for no selection and the view with the facts. The
 * second builds items of its own around midnights and clock changes. Expected days are computed
 * with Qt::LocalTime, so the results depend on the time zone the process runs in.
 */
#include "RightPaneFixture.h"

#include "storage/widgets/QLMNoClickPathControl.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace rightpanetest;

// The file-system inspector over a library in Berlin's time zone: the rule none, one or several
// for each fact, days compared in local time.

namespace {

// Adds nothing to the base; it gives these tests a suite name of their own.
class FileSystemPaneTest : public RightPaneTest
{
};

TEST_F(FileSystemPaneTest, FactsFollowTheRuleNoneOneOrSeveral)
{
    open(u"FileFacts"_s);
    TVKFileSystemPaneViewController *pane = fileSystemPane();
    ASSERT_NE(pane, nullptr);

    EXPECT_EQ(pane->scrollViewController()->innerView(), pane->noSelectionView());
    EXPECT_EQ(pane->scrollViewController()->headerName(), u"FILE SYSTEM"_s);

    struct Case
    {
        const char *name;
        QList<quint64> rows;
        QString fileName, size, created, modified, path;
        bool pathEnabled;
    };
    // Row 2 has no facts. Next to row 0 it changes nothing: the pane shows row 0's facts as if it
    // were selected alone, so a missing fact does not count as a differing one. Rows 0 and 1 agree
    // in everything but the folder, and row 3 differs from row 0 in name, size and day as well.
    const std::vector<Case> cases = {
        {"one item without facts",
         {2},
         u"No file name"_s,
         u"No file size"_s,
         u"No date"_s,
         u"No date"_s,
         u"/No path"_s,
         false},
        {"one name in two folders, one day",
         {0, 1},
         u"report.pdf"_s,
         u"100 bytes"_s,
         u"*"_s,
         u"*"_s,
         u"/Multiple paths"_s,
         false},
        {"two days and two sizes",
         {0, 3},
         u"Multiple file names"_s,
         u"Multiple file sizes"_s,
         u"Multiple dates"_s,
         u"Multiple dates"_s,
         u"/Multiple paths"_s,
         false},
        {"a size and a missing one",
         {0, 2},
         u"report.pdf"_s,
         u"100 bytes"_s,
         u"*"_s,
         u"*"_s,
         u"/docs/a/report.pdf"_s,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.rows);
        EXPECT_EQ(pane->scrollViewController()->innerView(), pane->fileInfoView());
        EXPECT_EQ(pane->fileNameTextField()->text(), c.fileName);
        EXPECT_EQ(pane->fileSizeTextField()->text(), c.size);
        // "*": the day of 9 March shown as its first moment in Berlin.
        for (QLineEdit *field : {pane->fileCreatedTextField(), pane->fileModifiedTextField()}) {
            // One loop checks both date fields, so the expected text is picked by comparing the
            // pointer.
            const QString expected = field == pane->fileCreatedTextField() ? c.created : c.modified;
            if (expected == u"*"_s) {
                EXPECT_EQ(field->property("objectValue").toDateTime(),
                          QDate(2024, 3, 9).startOfDay(Qt::LocalTime));
                // The layout of a date varies with the locale, so the text is checked for its year
                // alone; the exact day is checked through the property.
                EXPECT_TRUE(field->text().contains(u"2024"_s)) << qPrintable(field->text());
            } else {
                EXPECT_EQ(field->text(), expected);
            }
        }
        // The path control holds a file URL, so even the messages travel as paths. That is why
        // they begin with a slash.
        EXPECT_EQ(pane->filePathPathControl()->url().toLocalFile(), c.path);
        // The control is enabled where the selection yields one real path, and disabled for the
        // two messages.
        EXPECT_EQ(pane->filePathPathControl()->isEnabled(), c.pathEnabled);
    }

    // Texts that say there is none or several are drawn in the disabled colour.
    select({2});
    const QPalette palette = pane->fileNameTextField()->palette();
    // The field itself is not disabled. Its own palette carries the application's disabled text
    // colour in the Active group, which is where the check looks.
    EXPECT_EQ(
        palette.color(QPalette::Active, QPalette::Text),
        QApplication::palette(pane->fileNameTextField()).color(QPalette::Disabled, QPalette::Text));
    select({0});
    // The property keeps the plain byte count as a qint64, while the text reads "100 bytes".
    EXPECT_EQ(pane->fileSizeTextField()->property("objectValue"), QVariant(qint64(100)));
    librarytest::render(rightPane()->bottomBox(), u"rightpane-file-facts"_s);

    select({});
    EXPECT_EQ(pane->scrollViewController()->innerView(), pane->noSelectionView());
}

// A selection's dates fall on one day or on several exactly as Berlin's calendar says, at the
// first and last millisecond of a day and on the days that clocks change, in any order.
TEST_F(FileSystemPaneTest, DatesFallOnTheirDaysToTheMillisecond)
{
    // Takes a local clock time and returns the same moment in UTC, so the pane has to convert
    // back. Midnight on 9 March in Berlin, an hour ahead of UTC in winter, becomes 23:00 on 8
    // March; grouping by UTC days would part it from the end of the same local day.
    const auto at = [](int month, int day, int hour, int minute, int second, int ms) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute, second, ms), Qt::LocalTime)
            .toUTC();
    };
    // The position here is the row used in the cases below. Rows 1 and 2 are one millisecond apart
    // on two days. Rows 5 and 6 are exactly 24 hours apart, 22:30 UTC to 22:30 UTC, yet both fall
    // on 27 October, which has 25 hours in Berlin. Rows 3 and 4 lie on the day of 23 hours.
    const QDateTime moments[] = {
        at(3, 9, 0, 0, 0, 0),     at(3, 9, 23, 59, 59, 999), at(3, 10, 0, 0, 0, 0),
        at(3, 31, 0, 30, 0, 0),   at(3, 31, 23, 30, 0, 0),   at(10, 27, 0, 30, 0, 0),
        at(10, 27, 23, 30, 0, 0), at(10, 26, 23, 59, 0, 0),
    };
    std::vector<ItemSpec> items;
    for (quint64 i = 0; i < std::size(moments); ++i) {
        // Both dates get the same moment, so the two fields must agree. The id is the position
        // plus one, which keeps row i on moments[i].
        items.push_back(
            {i + 1, u"f%1.txt"_s.arg(i), u"/d/f%1.txt"_s.arg(i), 1, moments[i], moments[i], {}});
    }
    open(u"DayEdges"_s, items);
    TVKFileSystemPaneViewController *pane = fileSystemPane();
    ASSERT_NE(pane, nullptr);
    // Several pairs appear in both orders, since the answer must not hang on which item comes
    // first in the selection.
    const struct
    {
        QList<quint64> rows;
        QDate day; // null: several days
    } cases[] = {
        {{0, 1}, QDate(2024, 3, 9)},
        {{1, 0}, QDate(2024, 3, 9)},
        {{0, 1, 2}, QDate()},
        {{1, 2}, QDate()},
        {{2, 1}, QDate()},
        {{3, 4}, QDate(2024, 3, 31)},
        {{5, 6}, QDate(2024, 10, 27)},
        {{6, 5}, QDate(2024, 10, 27)},
        {{7, 5}, QDate()},
        {{5, 7}, QDate()},
    };
    for (const auto &c : cases) {
        select(c.rows);
        for (QLineEdit *field : {pane->fileCreatedTextField(), pane->fileModifiedTextField()}) {
            // A null QDate stands for several days and is compared as text, because there is no
            // single date to read from the property.
            if (c.day.isNull()) {
                EXPECT_EQ(field->text(), u"Multiple dates"_s) << c.rows.size();
            } else {
                EXPECT_EQ(field->property("objectValue").toDateTime(),
                          c.day.startOfDay(Qt::LocalTime))
                    << qPrintable(c.day.toString());
            }
        }
    }
}

} // namespace
