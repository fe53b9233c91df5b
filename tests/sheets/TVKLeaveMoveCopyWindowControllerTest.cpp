#include "sheets/TVKLeaveMoveCopyWindowController.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "platform/widgets/Sheet.h"
#include "sheets/TVKLeaveMoveCopyFolderRowViewController.h"
#include "sheets/TVKLeaveMoveCopyPathControl.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <optional>

using testsupport::waitUntil;

namespace {

const QStringList kThreeFolders{QStringLiteral("/data/Books"), QStringLiteral("/data/Read only"),
                                QStringLiteral("/data/Papers")};

// The second of the three folders cannot be written to.
struct WritableSeam
{
    WritableSeam()
    {
        TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting(
            [](const QString &path) { return !path.endsWith(QStringLiteral("Read only")); });
    }
    ~WritableSeam() { TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting({}); }
};

// A library-like window with the sheet begun on it; the sheet's end code is kept.
struct ShownSheet
{
    explicit ShownSheet(const QStringList &folders)
    {
        window.resize(800, 500);
        window.setCentralWidget(new QWidget);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        sheet = new TVKLeaveMoveCopyWindowController(folders, &window);
        platform::widgets::Sheet::begin(&window, sheet, [this](int code) { returnCode = code; });
    }
    ~ShownSheet() { delete sheet.data(); }

    QMainWindow window;
    bool exposed = false;
    QPointer<TVKLeaveMoveCopyWindowController> sheet;
    std::optional<int> returnCode;
};

bool moveAndCopyEnabled(const TVKLeaveMoveCopyWindowController &sheet)
{
    return sheet.moveButton()->isEnabled() && sheet.copyButton()->isEnabled();
}

} // namespace

// The states of the sheet with three folders: nothing chosen at first; a press on a path chooses
// that row and only it; a folder that cannot be written to cannot be chosen; the leave view
// forgets the choice, and coming back starts again with no row chosen.
TEST(LeaveMoveCopySheet, ChoosingAFolderAndSwitchingViews)
{
    WritableSeam writable;
    ShownSheet shown(kThreeFolders);
    ASSERT_TRUE(shown.exposed);
    TVKLeaveMoveCopyWindowController &sheet = *shown.sheet;
    EXPECT_EQ(sheet.objectName(), QStringLiteral("LeaveMoveCopyWindow"));
    ASSERT_EQ(sheet.rowViewControllers().size(), 3);
    EXPECT_EQ(sheet.boxContentView(), sheet.moveCopyFilesView());
    EXPECT_TRUE(sheet.moveCopyFilesRadioButton()->isChecked());
    EXPECT_FALSE(sheet.leaveFilesAloneRadioButton()->isChecked());
    EXPECT_FALSE(moveAndCopyEnabled(sheet));
    EXPECT_TRUE(sheet.selectedFolderURL().isNull());

    const auto rows = sheet.rowViewControllers();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.at(i)->url(), kThreeFolders.at(i));
        EXPECT_EQ(rows.at(i)->view()->fullHeight(), 30.0);
        EXPECT_EQ(rows.at(i)->radioButtonIsDisabled(), i == 1) << i;
        EXPECT_NEAR(rows.at(i)->backgroundColor().alphaF(), i % 2 == 0 ? 0.04 : 0.0, 0.005);
    }
    EXPECT_EQ(rows.at(0)->pathControl()->pathComponentTitles(),
              (QStringList{QStringLiteral("/"), QStringLiteral("data"), QStringLiteral("Books")}));

    // The folder that cannot be written to: neither its path nor its radio chooses it.
    QTest::mouseClick(rows.at(1)->pathControl(), Qt::LeftButton);
    rows.at(1)->radioButton()->click();
    EXPECT_FALSE(rows.at(1)->radioButtonHasOnState());
    EXPECT_FALSE(moveAndCopyEnabled(sheet));

    QTest::mouseClick(rows.at(0)->pathControl(), Qt::LeftButton);
    EXPECT_TRUE(rows.at(0)->radioButtonHasOnState());
    EXPECT_TRUE(moveAndCopyEnabled(sheet));
    EXPECT_EQ(sheet.selectedFolderURL(), kThreeFolders.at(0));

    rows.at(2)->radioButton()->click();
    EXPECT_FALSE(rows.at(0)->radioButtonHasOnState());
    EXPECT_TRUE(rows.at(2)->radioButtonHasOnState());
    EXPECT_EQ(sheet.selectedFolderURL(), kThreeFolders.at(2));
    // A second click keeps the row chosen.
    rows.at(2)->radioButton()->click();
    EXPECT_EQ(sheet.selectedFolderURL(), kThreeFolders.at(2));

    sheet.leaveFilesAloneRadioButton()->click();
    EXPECT_EQ(sheet.boxContentView(), sheet.leaveFilesAloneView());
    EXPECT_TRUE(sheet.leaveFilesAloneRadioButton()->isChecked());
    EXPECT_FALSE(sheet.moveCopyFilesRadioButton()->isChecked());
    EXPECT_TRUE(sheet.selectedFolderURL().isNull());
    EXPECT_TRUE(sheet.importButton()->isVisible());
    // Clicking the chosen radio again changes nothing.
    sheet.leaveFilesAloneRadioButton()->click();
    EXPECT_TRUE(sheet.leaveFilesAloneRadioButton()->isChecked());

    sheet.moveCopyFilesRadioButton()->click();
    EXPECT_EQ(sheet.boxContentView(), sheet.moveCopyFilesView());
    ASSERT_EQ(sheet.rowViewControllers().size(), 3);
    for (const TVKLeaveMoveCopyFolderRowViewController *row : sheet.rowViewControllers()) {
        EXPECT_FALSE(row->radioButtonHasOnState());
    }
    EXPECT_FALSE(moveAndCopyEnabled(sheet));
    EXPECT_TRUE(sheet.selectedFolderURL().isNull());
}

// A row's radio notification from another sheet's row leaves this sheet alone.
TEST(LeaveMoveCopySheet, RowsOfAnotherSheetDoNotChooseHere)
{
    WritableSeam writable;
    ShownSheet first(kThreeFolders);
    ShownSheet second(kThreeFolders);
    ASSERT_TRUE(first.exposed && second.exposed);
    second.sheet->rowViewControllers().at(0)->radioButton()->click();
    EXPECT_TRUE(moveAndCopyEnabled(*second.sheet));
    EXPECT_FALSE(moveAndCopyEnabled(*first.sheet));
}

// Library folders that could not be reached: no rows, the leave view, move/copy not choosable.
TEST(LeaveMoveCopySheet, WithoutFoldersOnlyTheLeaveViewIsOffered)
{
    ShownSheet shown({});
    ASSERT_TRUE(shown.exposed);
    TVKLeaveMoveCopyWindowController &sheet = *shown.sheet;
    EXPECT_TRUE(sheet.rowViewControllers().isEmpty());
    EXPECT_EQ(sheet.boxContentView(), sheet.leaveFilesAloneView());
    EXPECT_TRUE(sheet.leaveFilesAloneRadioButton()->isChecked());
    EXPECT_FALSE(sheet.moveCopyFilesRadioButton()->isEnabled());
    EXPECT_TRUE(sheet.selectedFolderURL().isNull());
    sheet.importButton()->click();
    EXPECT_EQ(shown.returnCode, 1);
}

// The end codes: Cancel 0, Import 1, Move 2, Copy 3; Escape and the window's close button are
// Cancel. Without a sheet parent the buttons do nothing.
TEST(LeaveMoveCopySheet, EndCodes)
{
    WritableSeam writable;
    struct Case
    {
        const char *name;
        std::function<void(TVKLeaveMoveCopyWindowController &)> act;
        int code;
    };
    const auto choose = [](TVKLeaveMoveCopyWindowController &sheet) {
        sheet.rowViewControllers().at(0)->radioButton()->click();
    };
    const Case cases[] = {
        {"cancel in the move/copy view",
         [](TVKLeaveMoveCopyWindowController &sheet) {
             sheet.findChild<QPushButton *>(QStringLiteral("moveCopyCancelButton"))->click();
         },
         0},
        {"cancel in the leave view",
         [](TVKLeaveMoveCopyWindowController &sheet) {
             sheet.leaveFilesAloneRadioButton()->click();
             sheet.findChild<QPushButton *>(QStringLiteral("leaveCancelButton"))->click();
         },
         0},
        {"import",
         [](TVKLeaveMoveCopyWindowController &sheet) {
             sheet.leaveFilesAloneRadioButton()->click();
             sheet.importButton()->click();
         },
         1},
        {"move",
         [choose](TVKLeaveMoveCopyWindowController &sheet) {
             choose(sheet);
             sheet.moveButton()->click();
         },
         2},
        {"copy",
         [choose](TVKLeaveMoveCopyWindowController &sheet) {
             choose(sheet);
             sheet.copyButton()->click();
         },
         3},
        {"escape",
         [](TVKLeaveMoveCopyWindowController &sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); },
         0},
        {"window close", [](TVKLeaveMoveCopyWindowController &sheet) { sheet.close(); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSheet shown(kThreeFolders);
        ASSERT_TRUE(shown.exposed);
        c.act(*shown.sheet);
        ASSERT_TRUE(waitUntil([&] { return shown.returnCode.has_value(); }));
        EXPECT_EQ(shown.returnCode, c.code);
        EXPECT_FALSE(shown.sheet->isVisible());
    }

    TVKLeaveMoveCopyWindowController alone(kThreeFolders);
    alone.show();
    bool finished = false;
    QObject::connect(&alone, &QDialog::finished, [&finished] { finished = true; });
    alone.cancel(nullptr);
    alone.reject();
    alone.rowViewControllers().at(0)->radioButton()->click();
    alone.copy(nullptr);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(alone.isVisible());
}

// The sheet's height follows its rows: the part above the box, the part below the rows, the rows
// and the scroll view's frame; on its screen it is limited to what the parent window leaves.
TEST(LeaveMoveCopySheet, HeightFollowsTheRowsWithinTheScreen)
{
    ShownSheet shown(kThreeFolders);
    ASSERT_TRUE(shown.exposed);
    TVKLeaveMoveCopyWindowController &sheet = *shown.sheet;
    const double forNoRows = sheet.selfWindowFullHeightCorrespondingToRowsContainerHeight(0);
    EXPECT_GT(forNoRows, 2);
    EXPECT_EQ(sheet.height(), int(forNoRows + 3 * 30));
    EXPECT_EQ(sheet.rowsContainer()->intrinsicHeight(), 90);

    sheet.leaveFilesAloneRadioButton()->click();
    const int leaveHeight = sheet.height();
    EXPECT_EQ(sheet.box()->height(), sheet.leaveFilesAloneView()->height());

    QStringList many;
    for (int i = 0; i < 200; ++i) {
        many.append(QStringLiteral("/data/folder %1").arg(i));
    }
    ShownSheet tall(many);
    ASSERT_TRUE(tall.exposed);
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(tall.sheet);
    ASSERT_TRUE(visible);
    const double limit = visible->height - WindowYUpFrame::titleBarAndToolbarHeight(&tall.window);
    EXPECT_LT(limit, 200 * 30);
    // Begun with all its rows, it fits the screen at once.
    EXPECT_EQ(tall.sheet->height(), int(limit));
    tall.sheet->leaveFilesAloneRadioButton()->click();
    EXPECT_EQ(tall.sheet->height(), leaveHeight);
    tall.sheet->moveCopyFilesRadioButton()->click();
    EXPECT_EQ(tall.sheet->height(), int(limit));
}

// A picture of the sheet with three folders, the middle one not writable and the last one chosen.
TEST(LeaveMoveCopySheet, Rendering)
{
    WritableSeam writable;
    ShownSheet shown({QStringLiteral("/home/ada/Documents/Library files"),
                      QStringLiteral("/srv/shared/Archive (read only)"),
                      QStringLiteral("/home/ada/Papers")});
    TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting(
        [](const QString &path) { return !path.contains(QStringLiteral("read only")); });
    shown.sheet->leaveFilesAloneRadioButton()->click();
    shown.sheet->moveCopyFilesRadioButton()->click();
    ASSERT_TRUE(shown.exposed);
    shown.sheet->rowViewControllers().at(2)->radioButton()->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.sheet));
    EXPECT_TRUE(shown.sheet->grab().save(testsupport::outputFolder()
                                         + QStringLiteral("/leave-move-copy-sheet.png")));
}
