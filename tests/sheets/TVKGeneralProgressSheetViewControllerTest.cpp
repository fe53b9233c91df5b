#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The sheet begun on a window as the list actions begin it.
struct ShownSheet
{
    ShownSheet()
    {
        window.resize(500, 300);
        window.show();
        sheet = new TVKGeneralProgressSheetViewController;
        sheet->resize(400, 62);
        platform::widgets::Sheet::begin(&window, sheet,
                                        [this](int code) { endCodes.append(code); });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }

    QMainWindow window;
    TVKGeneralProgressSheetViewController *sheet = nullptr;
    QList<int> endCodes;
};

// Cancel, Escape and the window manager's close only set the flag; the work ends the sheet.
TEST(GeneralProgressSheetTest, CancelSetsTheFlagOnceAndNeverEndsTheSheet)
{
    const struct
    {
        const char *name;
        std::function<void(TVKGeneralProgressSheetViewController *)> press;
    } cases[] = {
        // The button as a caller finds it: by its outlet's name.
        {"button twice",
         [](TVKGeneralProgressSheetViewController *s) {
             auto *button = s->findChild<QPushButton *>(u"cancelButton"_s);
             ASSERT_NE(button, nullptr);
             button->click();
             button->click();
         }},
        {"Escape",
         [](TVKGeneralProgressSheetViewController *s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"close", [](TVKGeneralProgressSheetViewController *s) { s->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSheet shown;
        EXPECT_FALSE(shown.sheet->canceled());
        c.press(shown.sheet);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.sheet->canceled());
        EXPECT_TRUE(shown.sheet->isVisible());
        EXPECT_TRUE(shown.endCodes.isEmpty());
        EXPECT_EQ(platform::widgets::Sheet::attachedSheet(&shown.window), shown.sheet);
        platform::widgets::Sheet::end(&shown.window, 0);
        EXPECT_EQ(shown.endCodes, QList<int>{0});
    }
}

TEST(GeneralProgressSheetTest, WithCancelHiddenNothingCancels)
{
    ShownSheet shown;
    shown.sheet->cancelButton()->hide();
    QTest::keyClick(shown.sheet, Qt::Key_Escape);
    shown.sheet->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown.sheet->canceled());
    EXPECT_TRUE(shown.sheet->isVisible());
    platform::widgets::Sheet::end(&shown.window, 0);
}

TEST(GeneralProgressSheetTest, Rendering)
{
    ShownSheet shown;
    // Driven through the outlets as their names find them.
    auto *text = shown.sheet->findChild<QLabel *>(u"textField"_s);
    auto *indicator = shown.sheet->findChild<TVKKvProgressIndicator *>(u"progressIndicator"_s);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(indicator, nullptr);
    text->setText(u"Refreshing 1,234 of 5,678 items…"_s);
    indicator->startAnimation();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        shown.sheet->grab().save(testsupport::outputFolder() + u"/general-progress-sheet.png"_s));
    indicator->stopAnimationImmediately();
    platform::widgets::Sheet::end(&shown.window, 0);
}

} // namespace
