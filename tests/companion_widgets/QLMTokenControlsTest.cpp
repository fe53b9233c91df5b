#include "companion/widgets/QLMTokenTextField.h"
#include "companion/widgets/QLMTokenTextView.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// What the user typed and the tokens both controls read from it.
TEST(QLMTokenControls, TokensAreThePiecesBetweenCommasAndLineBreaksTrimmedWithoutEmptyOnes)
{
    const struct
    {
        QString text;
        QStringList tokens;
    } cases[] = {
        {u""_s, {}},
        {u"   "_s, {}},
        {u",, ,\n"_s, {}},
        {u"jpg"_s, {u"jpg"_s}},
        {u" jpg ,png,, tiff ,"_s, {u"jpg"_s, u"png"_s, u"tiff"_s}},
        {u"jpg\npng\r\ngif"_s, {u"jpg"_s, u"png"_s, u"gif"_s}},
        {u"tar gz, JPG, jpg"_s, {u"tar gz"_s, u"JPG"_s, u"jpg"_s}},
        {u"\u00e9t\u00e9,e\u0301te\u0301"_s, {u"\u00e9t\u00e9"_s, u"e\u0301te\u0301"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QLMTokenTextField::tokensFromString(c.text), c.tokens);

        QLMTokenTextField field;
        field.setText(c.text);
        EXPECT_EQ(field.objectValue(), c.tokens);
        EXPECT_EQ(field.property("objectValue").toStringList(), c.tokens);

        QLMTokenTextView view;
        view.setPlainText(c.text);
        EXPECT_EQ(view.tokens(), c.tokens);
    }
}

// A value set on the field reads back as itself once blanks are gone, and a token given with a
// separator inside cannot smuggle one in: it reads back as the tokens it shows.
TEST(QLMTokenControls, TheFieldsValueRoundTrips)
{
    QLMTokenTextField field;
    field.setObjectValue({u" pdf"_s, u""_s, u"ps "_s, u"eps"_s});
    EXPECT_EQ(field.text(), u"pdf, ps, eps"_s);
    EXPECT_EQ(field.objectValue(), (QStringList{u"pdf"_s, u"ps"_s, u"eps"_s}));

    field.setProperty("objectValue", QStringList{u"a,b"_s, u"c\nd"_s});
    EXPECT_EQ(field.objectValue(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));

    field.setObjectValue({});
    EXPECT_TRUE(field.text().isEmpty());
}

// Inserting appends after what is there; an empty string clears the view.
TEST(QLMTokenControls, TheViewInsertsTokensAndAnEmptyStringClearsIt)
{
    QLMTokenTextView view;
    view.insertTokens({u"jpg"_s, u" "_s, u"png"_s});
    EXPECT_EQ(view.tokens(), (QStringList{u"jpg"_s, u"png"_s}));
    view.insertTokens({});
    view.insertTokens({u"gif"_s});
    EXPECT_EQ(view.tokens(), (QStringList{u"jpg"_s, u"png"_s, u"gif"_s}));
    EXPECT_EQ(view.toPlainText(), u"jpg, png, gif"_s);

    view.setString(QString());
    EXPECT_TRUE(view.tokens().isEmpty());
    EXPECT_TRUE(view.toPlainText().isEmpty());
}
