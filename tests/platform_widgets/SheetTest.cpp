#include "platform/widgets/Sheet.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace Sheet = platform::widgets::Sheet;

namespace {

struct ShownWindow
{
    ShownWindow()
    {
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    bool exposed = false;
};

} // namespace

TEST(Sheet, BeginsWindowModalAndEndsWithItsCompletion)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    QWidget *window = shown.window.get();
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));

    auto *dialog = new QDialog;
    std::vector<int> codes;
    Sheet::begin(window, dialog, [&codes](int code) { codes.push_back(code); });
    EXPECT_TRUE(Sheet::hasAttachedSheet(window));
    EXPECT_EQ(Sheet::attachedSheet(window), dialog);
    EXPECT_EQ(dialog->parentWidget(), window);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(codes.empty());

    Sheet::end(window, 42);
    EXPECT_EQ(codes, std::vector<int>{42});
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));
    EXPECT_FALSE(dialog->isVisible());

    // The dialog's own ending works as well, and a completion may begin the next sheet.
    auto *next = new QDialog(window);
    Sheet::begin(window, dialog, [&](int code) {
        codes.push_back(code);
        Sheet::begin(window, next, [&codes](int nextCode) { codes.push_back(nextCode); });
    });
    dialog->accept();
    EXPECT_EQ(Sheet::attachedSheet(window), next);
    next->reject();
    EXPECT_EQ(codes, (std::vector<int>{42, QDialog::Accepted, QDialog::Rejected}));
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));

    // Ending a window without a sheet does nothing.
    Sheet::end(window, 1);
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_FALSE(Sheet::hasAttachedSheet(nullptr));
}

TEST(Sheet, CompletionIsDroppedWhenTheWindowOrTheDialogGoesFirst)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    bool called = false;

    QPointer<QDialog> dialog = new QDialog;
    Sheet::begin(shown.window.get(), dialog, [&called](int) { called = true; });
    delete dialog.data();
    EXPECT_FALSE(Sheet::hasAttachedSheet(shown.window.get()));

    dialog = new QDialog;
    Sheet::begin(shown.window.get(), dialog, [&called](int) { called = true; });
    shown.window.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(called);
}

TEST(SheetDeathTest, ASecondSheetOnAWindowIsABrokenInvariant)
{
    EXPECT_DEATH(
        {
            QWidget window;
            window.setWindowTitle(QStringLiteral("Books"));
            window.show();
            Sheet::begin(&window, new QDialog, [](int) {});
            Sheet::begin(&window, new QDialog, [](int) {});
        },
        "QLMAssert failed .*The window \"Books\" shows a sheet already");
}
