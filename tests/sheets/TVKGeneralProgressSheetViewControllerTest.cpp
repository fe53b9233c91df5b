#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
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

// The sheet's line shows a count whole: room is made at the start for the widest text of a run,
// and a text that needs more later widens the sheet about its centre; a shorter one never narrows
// it.
TEST(GeneralProgressSheetTest, TheTextIsShownWhole)
{
    ShownSheet shown;
    shown.sheet->cancelButton()->hide();
    QLabel *line = shown.sheet->textField();
    const auto fits = [line] {
        return line->contentsRect().width() >= line->fontMetrics().horizontalAdvance(line->text());
    };
    const QString widest = u"Refreshing file system attributes\u2026 (450,000 of 450,000)"_s;
    shown.sheet->reserveWidthForText(widest);
    const int reserved = shown.sheet->width();
    EXPECT_GT(reserved, 400) << "400 points cut the count off";
    shown.sheet->setText(u"Refreshing file system attributes\u2026 (43,550 of 450,000)"_s);
    EXPECT_TRUE(fits());
    EXPECT_EQ(shown.sheet->width(), reserved);

    const int centre = shown.sheet->geometry().center().x();
    shown.sheet->setText(widest + u" and a good deal more than was reserved"_s);
    EXPECT_TRUE(fits());
    EXPECT_GT(shown.sheet->width(), reserved);
    EXPECT_LE(std::abs(shown.sheet->geometry().center().x() - centre), 1);
    const int widened = shown.sheet->width();
    shown.sheet->setText(u"Done"_s);
    EXPECT_EQ(shown.sheet->width(), widened);
    platform::widgets::Sheet::end(&shown.window, 0);
}

// A sheet widened for its text before it is shown, as the list actions widen theirs, still opens
// over its window, not where the widening left it.
TEST(GeneralProgressSheetTest, ASheetWidenedBeforeItShowsSitsOverItsWindow)
{
    // Off the screen's centre, and on the screen: Qt keeps a sheet inside the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow window;
    window.setGeometry(screen.x() + 20, screen.y() + 60, screen.width() * 3 / 4, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *sheet = new TVKGeneralProgressSheetViewController;
    sheet->resize(400, 62);
    sheet->reserveWidthForText(u"Refreshing file system attributes\u2026 (450,000 of 450,000)"_s);
    ASSERT_GT(sheet->width(), 400);
    ASSERT_LT(sheet->width(), window.width()) << "a sheet wider than its window is kept on screen";
    platform::widgets::Sheet::begin(&window, sheet, [](int) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QRect over = window.frameGeometry();
    EXPECT_LE(std::abs(sheet->frameGeometry().center().x() - over.center().x()), 1)
        << "sheet at " << sheet->frameGeometry().x() << ", window at " << over.x();
    EXPECT_TRUE(over.contains(sheet->frameGeometry().topLeft()));
    platform::widgets::Sheet::end(&window, 0);
}
