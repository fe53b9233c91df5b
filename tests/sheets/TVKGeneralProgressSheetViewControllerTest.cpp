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

TEST(GeneralProgressSheetTest, OutletsAreFoundByName)
{
    TVKGeneralProgressSheetViewController sheet;
    EXPECT_EQ(sheet.objectName(), u"GeneralProgressSheetView"_s);
    EXPECT_EQ(sheet.findChild<TVKKvProgressIndicator *>(u"progressIndicator"_s),
              sheet.progressIndicator());
    EXPECT_EQ(sheet.findChild<QLabel *>(u"textField"_s), sheet.textField());
    EXPECT_EQ(sheet.findChild<QPushButton *>(u"cancelButton"_s), sheet.cancelButton());
    EXPECT_FALSE(sheet.canceled());
}

// Cancel, Escape and the window manager's close only set the flag; the work ends the sheet.
TEST(GeneralProgressSheetTest, CancelSetsTheFlagOnceAndNeverEndsTheSheet)
{
    const struct
    {
        const char *name;
        std::function<void(TVKGeneralProgressSheetViewController *)> press;
    } cases[] = {
        {"button twice",
         [](TVKGeneralProgressSheetViewController *s) {
             s->cancelButton()->click();
             s->cancelButton()->click();
         }},
        {"Escape",
         [](TVKGeneralProgressSheetViewController *s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"close", [](TVKGeneralProgressSheetViewController *s) { s->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSheet shown;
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
    shown.sheet->textField()->setText(u"Refreshing 1,234 of 5,678 items…"_s);
    shown.sheet->progressIndicator()->startAnimation();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        shown.sheet->grab().save(testsupport::outputFolder() + u"/general-progress-sheet.png"_s));
    shown.sheet->progressIndicator()->stopAnimationImmediately();
    platform::widgets::Sheet::end(&shown.window, 0);
}

} // namespace
