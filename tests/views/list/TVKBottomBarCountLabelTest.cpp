/*
 * Checks the text of a count label: empty for a total of zero, the selection named only from two
 * items up, and the digits grouped as the locale does. One label runs through the cases in turn,
 * so each call must replace the text before it.
 */
#include "views/list/TVKBottomBarCountLabel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TVKBottomBarCountLabel, CountsReadAsTheLocaleWritesNumbers)
{
    TVKBottomBarCountLabel label;
    EXPECT_EQ(label.text(), QString());
    label.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        quint64 total;
        quint64 selected;
        QString text;
    };
    // A selection of one reads like none: 5 with 1 selected is "5 items", with 2 it is "2 of 5
    // items". A total of 0 stays empty even with 3 selected.
    const Case cases[] = {
        {0, 0, QString()},
        {0, 3, QString()},
        {1, 0, u"1 item"_s},
        {1, 1, u"1 item"_s},
        {5, 0, u"5 items"_s},
        {5, 1, u"5 items"_s},
        {5, 2, u"2 of 5 items"_s},
        {12345, 1000, u"1,000 of 12,345 items"_s},
        {1234567, 0, u"1,234,567 items"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        label.setTotalCount(c.total, c.selected);
        EXPECT_EQ(label.text(), c.text);
    }

    // The locale's own separators, also where the C locale would leave them out; a change of the
    // label's locale writes the last counts again.
    label.setTotalCount(12345, 1000);
    label.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(label.text(), u"1.000 of 12.345 items"_s);
    EXPECT_EQ(TVKBottomBarCountLabel::textForCounts(12345, 0, QLocale::c()), u"12,345 items"_s);

    label.resize(200, 22);
    EXPECT_TRUE(label.grab().save(testsupport::outputFolder() + u"/bottom-bar-count-label.png"_s));
}

} // namespace
