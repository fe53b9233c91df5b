/*
 * Drives the folder access pane inside a real preferences window and checks that three things
 * agree after each step: the stored grants, the rows on screen and the window's height. Tests
 * first fill the store, then build the window, since the pane takes its rows from what is stored;
 * they then click buttons or hand the pane a chosen folder. The store is shared by the whole
 * process, so the fixture empties it around each test. Adding and removing finish their row
 * animation before they return, which is why results are read straight after the call.
 */
#include "FolderAccessFixture.h"
#include "controls/TVKBlockingAnimation.h"

#include "app/folderaccess/TVKFolderAccessAddNewFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessPreferencesNotificationObserver.h"
#include "app/folderaccess/TVKFolderAccessPreferencesViewController.h"
#include "app/preferences/TVKPreferencesWindowController.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/QuestionButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"
#include "storage/AlertCustom.h"
#include "storage/widgets/QLMNoClickPathControl.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using folderaccessfixture::entryFor;
using folderaccessfixture::setStoredValue;
using folderaccessfixture::storedValue;
using FolderRow = TVKFolderAccessFolderRowViewController;
using AddRow = TVKFolderAccessAddNewFolderRowViewController;

namespace {

// The preferences window on the Folder Access pane, shown, with short row animations.
struct ShownPane
{
    // Records the outcome in exposed and pane instead of asserting, because a fatal gtest
    // assertion cannot be used in a constructor. Tests therefore assert exposed before they touch
    // the rows.
    ShownPane()
    {
        controller = std::make_unique<TVKPreferencesWindowController>();
        controller->showWindow();
        exposed = QTest::qWaitForWindowExposed(controller->window());
        pane = qobject_cast<TVKFolderAccessPreferencesViewController *>(
            controller->currentViewController());
        if (pane) {
            pane->rowsContainer()->setAnimationDuration(0.03);
        }
    }
    // The controller goes first, then the deferred deletions it leaves behind are carried out at
    // once, for all receivers. Without the second step, widgets queued with deleteLater could live
    // on into the next window or test.
    ~ShownPane()
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Leaves out the add row, so an empty result can still mean one row on screen. The list is
    // built anew at each call: after an add or a removal, the same index may stand for another
    // row. It needs a pane that is not null.
    QList<FolderRow *> folderRows() const
    {
        QList<FolderRow *> rows;
        for (QObject *row : pane->rowViewControllers()) {
            if (auto *folderRow = qobject_cast<FolderRow *>(row)) {
                rows.append(folderRow);
            }
        }
        return rows;
    }
    QStringList shownPaths() const
    {
        QStringList paths;
        for (FolderRow *row : folderRows()) {
            paths.append(row->path());
        }
        return paths;
    }
    // The window's content fits the rows exactly.
    bool windowFitsRows() const
    {
        // Both sides are read at the moment of the call, so the answer means something only when
        // no row animation is under way. The pane itself converts the rows' height to the height
        // it needs, which keeps margins out of the tests.
        return WindowYUpFrame::contentViewHeight(controller->window())
            == pane->selfViewHeightCorrespondingToRowsContainerHeight(
                pane->rowsContainer()->intrinsicHeight());
    }

    std::unique_ptr<TVKPreferencesWindowController> controller;
    // Borrowed from the controller, and null when the current view controller is of another type.
    // It must not be used once the controller is reset.
    TVKFolderAccessPreferencesViewController *pane = nullptr;
    bool exposed = false;
};

// Reads the raw stored value, not the store's own view of it, so it also works on a list the store
// rejects. An entry is a pair of bookmark data and path, hence index 1. An entry that is too short
// gives an empty string: a list holding just "damaged" has nothing at index 1.
QStringList storedPaths()
{
    QStringList paths;
    for (const QVariant &entry : storedValue().toList()) {
        paths.append(entry.toList().value(1).toString());
    }
    return paths;
}

// The window's frame height at every frame of the row animations while it lives.
class FrameHeights
{
public:
    // The callback keeps the address of this object and of the window, so the object must not be
    // copied or moved, and the window must outlive it. In the test below it is declared after the
    // pane, and so is destroyed before it.
    explicit FrameHeights(const QWidget *window)
        : m_token(platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, nullptr, platform::NotificationQueue::Main,
            [this, window](const platform::Notification &) {
                heights.append(WindowYUpFrame::frame(window).height);
            }))
    {
    }
    // Declared before the token on purpose of order: members are built from the top down and
    // destroyed from the bottom up, so the list exists for as long as the token does.
    QList<double> heights;

private:
    platform::NotificationToken m_token;
};

} // namespace

// The row animations step their clock here, so that a busy machine cannot make them skip the
// frames between the first and the last that these tests watch.
class TVKFolderAccessPane : public folderaccessfixture::FolderAccessTest
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so stepped frames are switched on and
        // off within the time that the store is prepared. The switch is static and would otherwise
        // carry over into later tests.
        folderaccessfixture::FolderAccessTest::SetUp();
        TVKBlockingAnimation::setSteppedFramesForTesting(true);
    }
    void TearDown() override
    {
        TVKBlockingAnimation::setSteppedFramesForTesting(false);
        folderaccessfixture::FolderAccessTest::TearDown();
    }
};

// Hands the folder straight to the pane, as the open panel would, so that the exchange of the add
// row for a folder row is tested without a dialog.
TEST_F(TVKFolderAccessPane, WithNoGrantOneAddRowTurnsIntoTheChosenFolder)
{
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    ASSERT_NE(shown.pane, nullptr);
    ASSERT_EQ(shown.pane->rowViewControllers().size(), 1);
    auto *addRow = qobject_cast<AddRow *>(shown.pane->rowViewControllers().first());
    ASSERT_NE(addRow, nullptr);
    EXPECT_EQ(addRow->color(), shown.pane->darkColor());
    // One row is 30 high; the later tests expect the window to grow or shrink by this same amount
    // for one row.
    EXPECT_EQ(shown.pane->rowsContainer()->intrinsicHeight(), 30);
    EXPECT_TRUE(shown.windowFitsRows());
    EXPECT_EQ(shown.pane->scrollView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    const QString documents = folder(u"Documents"_s);
    // The trailing slash is deliberate: the path must be stored and shown without it, or the
    // comparisons with documents below would fail.
    shown.pane->addFolderChosenInOpenPanel(addRow, {documents + u'/'});
    EXPECT_EQ(storedPaths(), QStringList{documents});
    ASSERT_EQ(shown.folderRows().size(), 1);
    FolderRow *row = shown.folderRows().first();
    EXPECT_EQ(shown.pane->rowViewControllers().size(), 1);
    EXPECT_EQ(row->path(), documents);
    EXPECT_EQ(row->pathControl()->url(), QUrl::fromLocalFile(documents));
    // The row must hold the very bytes that were stored, since its minus button finds the grant by
    // them and not by path or position.
    EXPECT_EQ(row->bookmarkData(), storedValue().toList().at(0).toList().at(0).toByteArray());
    EXPECT_TRUE(row->plusButton()->isVisible());
    EXPECT_EQ(row->minusButton()->roundRectButtonImageRaw(), 1);
    // Comparing the whole list shows that the add row's view has left the container, not merely
    // that the new view was put in.
    EXPECT_EQ(shown.pane->rowsContainer()->rows(),
              QList<TVKFullAndIntrinsicHeightView *>{row->view()});
    EXPECT_TRUE(shown.windowFitsRows());
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(documents + u"/letter.txt"));
}

// With two rows, the last row's plus adds a third row that opens below it: the second row's
// plus fades out, the window grows with every frame and the list is scrolled to its bottom.
TEST_F(TVKFolderAccessPane, ThePlusOfTheLastRowOpensANewRowAndTheWindowFollows)
{
    ASSERT_TRUE(store()->addUrl(folder(u"One"_s)));
    ASSERT_TRUE(store()->addUrl(folder(u"Two"_s)));
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    ASSERT_EQ(shown.folderRows().size(), 2);
    EXPECT_FALSE(shown.folderRows()[0]->plusButton()->isVisible());
    EXPECT_TRUE(shown.folderRows()[1]->plusButton()->isVisible());
    // Height and top edge are taken before the add. The frame's y axis points up, so maxY is the
    // top edge; if it stays the same while the height grows by 30, the window has grown downwards.
    const double before = WindowYUpFrame::frame(shown.controller->window()).height;
    const double top = WindowYUpFrame::frame(shown.controller->window()).maxY();

    FrameHeights frames(shown.controller->window());
    const QString three = folder(u"Three"_s);
    shown.pane->addFolderChosenInOpenPanel(shown.folderRows()[1], {three});
    EXPECT_EQ(shown.shownPaths(), (QStringList{m_root + u"/One", m_root + u"/Two", three}));
    EXPECT_EQ(storedPaths(), shown.shownPaths());
    // With fewer than two heights the sorted check below would hold without showing anything. That
    // check allows equal neighbours but no frame in which the window shrinks.
    ASSERT_GE(frames.heights.size(), 2);
    EXPECT_TRUE(std::is_sorted(frames.heights.begin(), frames.heights.end()));
    EXPECT_EQ(frames.heights.last(), before + 30);
    EXPECT_EQ(WindowYUpFrame::frame(shown.controller->window()).maxY(), top);
    EXPECT_FALSE(shown.folderRows()[1]->plusButton()->isVisible());
    EXPECT_TRUE(shown.folderRows()[2]->plusButton()->isVisible());
    EXPECT_TRUE(shown.windowFitsRows());
    // The bar's maximum is read after the add, so the value has to match the range that includes
    // the third row.
    QScrollBar *bar = shown.pane->scrollView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Alternating backgrounds from the top: dark, light, dark.
    EXPECT_EQ(shown.folderRows()[0]->backgroundColor(), shown.pane->darkColor());
    EXPECT_EQ(shown.folderRows()[1]->backgroundColor(), shown.pane->lightColor());
    EXPECT_EQ(shown.folderRows()[2]->backgroundColor(), shown.pane->darkColor());
}

// Removing the last of three rows fades in the plus of the new last row; removing the only row
// brings back the add row. The minus button is clicked as a user would.
TEST_F(TVKFolderAccessPane, MinusRemovesTheRowsGrantAndTheLastRowLeavesTheAddRow)
{
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s}) {
        ASSERT_TRUE(store()->addUrl(folder(name)));
    }
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    ASSERT_EQ(shown.folderRows().size(), 3);
    const double before = WindowYUpFrame::frame(shown.controller->window()).height;

    // Three rows become two, so the window loses one row of 30. The row now at index 1 had its
    // plus hidden until this click.
    QTest::mouseClick(shown.folderRows()[2]->minusButton(), Qt::LeftButton);
    EXPECT_EQ(storedPaths(), (QStringList{m_root + u"/A", m_root + u"/B"}));
    ASSERT_EQ(shown.folderRows().size(), 2);
    EXPECT_TRUE(shown.folderRows()[1]->plusButton()->isVisible());
    // A button counts as visible from the start of a fade, so the alpha value is what shows that
    // the fade ran to its end.
    EXPECT_EQ(WidgetAlpha::alphaValue(shown.folderRows()[1]->plusButton()), 1.0);
    EXPECT_EQ(WindowYUpFrame::frame(shown.controller->window()).height, before - 30);
    EXPECT_TRUE(shown.windowFitsRows());

    QTest::mouseClick(shown.folderRows()[0]->minusButton(), Qt::LeftButton);
    EXPECT_EQ(storedPaths(), QStringList{m_root + u"/B"});
    EXPECT_EQ(shown.shownPaths(), QStringList{m_root + u"/B"});
    // B was the second row and therefore light. With A gone it is the first, so its background
    // must be worked out again.
    EXPECT_EQ(shown.folderRows()[0]->backgroundColor(), shown.pane->darkColor());

    QTest::mouseClick(shown.folderRows()[0]->minusButton(), Qt::LeftButton);
    EXPECT_TRUE(storedPaths().isEmpty());
    ASSERT_EQ(shown.pane->rowViewControllers().size(), 1);
    EXPECT_NE(qobject_cast<AddRow *>(shown.pane->rowViewControllers().first()), nullptr);
    EXPECT_TRUE(shown.windowFitsRows());
}

// A row removes the grant it shows, found by its data, even when the stored list changed
// under the pane; a grant that is no longer stored removes nothing, and the pane then shows
// what is stored.
TEST_F(TVKFolderAccessPane, MinusAfterTheStoredListChangedRemovesTheGrantShown)
{
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s}) {
        ASSERT_TRUE(store()->addUrl(folder(name)));
    }
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    ASSERT_EQ(shown.folderRows().size(), 3);
    // The stored list is now B, C while the pane still shows A, B, C. Row 1 shows B, which is now
    // stored at position 0: removal by position would take C, removal by data takes B and leaves
    // C.
    QVariantList list = storedValue().toList();
    list.removeFirst();
    setStoredValue(list);

    testsupport::RecordingAlertPresenter presenter;
    QTest::mouseClick(shown.folderRows()[1]->minusButton(), Qt::LeftButton);
    EXPECT_TRUE(presenter.alerts.empty());
    EXPECT_EQ(storedPaths(), QStringList{m_root + u"/C"});
    // A successful removal takes away just the clicked row, so A stays on screen although it is no
    // longer stored. Only the failed removal below makes the pane catch up with the store.
    EXPECT_EQ(shown.shownPaths(), (QStringList{m_root + u"/A", m_root + u"/C"}));

    QTest::mouseClick(shown.folderRows()[0]->minusButton(), Qt::LeftButton);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText,
              u"Access to the folder \u201C"_s + m_root + u"/A\u201D could not be removed."_s);
    EXPECT_EQ(presenter.alerts[0].informativeText,
              u"It was no longer among them. The granted folders are as they were."_s);
    EXPECT_EQ(storedPaths(), QStringList{m_root + u"/C"});
    EXPECT_EQ(shown.shownPaths(), QStringList{m_root + u"/C"});
    EXPECT_TRUE(shown.windowFitsRows());
}

// Tries three adds against a damaged list: no folder, two folders and one folder. The first two
// break the rule of exactly one file, while the third gets as far as the store, which refuses to
// write over a list it cannot read.
TEST_F(TVKFolderAccessPane, AFailedAddChangesNeitherTheStoreNorTheRows)
{
    const QString kept = folder(u"Kept"_s);
    // The second entry has one element and no bookmark data, which makes the store reject the
    // whole list. That is why the pane shows the add row although the entry for Kept is well
    // formed.
    setStoredValue(QVariantList{entryFor(kept), QVariantList{u"damaged"_s}});
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    QObject *addRow = shown.pane->rowViewControllers().value(0);
    ASSERT_NE(qobject_cast<AddRow *>(addRow), nullptr);

    testsupport::RecordingAlertPresenter presenter;
    testsupport::LogCapture log;
    shown.pane->addFolderChosenInOpenPanel(addRow, {});
    shown.pane->addFolderChosenInOpenPanel(addRow, {folder(u"X"_s), folder(u"Y"_s)});
    shown.pane->addFolderChosenInOpenPanel(addRow, {folder(u"New"_s)});
    ASSERT_EQ(presenter.alerts.size(), 3u);
    // The two broken invariants keep the generic alert; the damaged list is told as such.
    EXPECT_EQ(presenter.alerts[0].messageText, AlertCustom::genericMessageText());
    EXPECT_EQ(presenter.alerts[2].messageText,
              u"Access to the folder \u201C"_s + m_root + u"/New\u201D could not be stored."_s);
    EXPECT_EQ(presenter.alerts[2].informativeText,
              u"The settings file is damaged, or is not a file Tamsel can read. The granted "
              u"folders are as they were."_s);
    EXPECT_TRUE(log.contains(u"One and only one file expected from open dialog."_s));
    EXPECT_TRUE(log.contains(u"Unable to add URL for quick look access: "_s + m_root + u"/New"));
    EXPECT_EQ(storedValue().toList().size(), 2);
    // Compares the object itself, so an add row that had been removed and made again would fail as
    // well.
    EXPECT_EQ(shown.pane->rowViewControllers(), QList<QObject *>{addRow});
}

// The plus opens a folder chooser as a sheet, starting in the real home folder, that greys out
// packages and refuses "/"; a folder chosen there becomes a grant and a row, and Cancel changes
// nothing.
TEST_F(TVKFolderAccessPane, ThePlusOpensAFolderChooserWhoseChoiceBecomesARow)
{
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    auto *addRow = qobject_cast<AddRow *>(shown.pane->rowViewControllers().value(0));
    ASSERT_NE(addRow, nullptr);
    const QString plain = folder(u"Plain"_s);
    const QString package = folder(u"Cats.tqlib"_s);

    QTest::mouseClick(addRow->plusButton(), Qt::LeftButton);
    platform::widgets::OpenPanel *panel = shown.pane->openPanel();
    ASSERT_NE(panel, nullptr);
    QFileDialog *dialog = panel->dialog();
    EXPECT_EQ(platform::widgets::Sheet::attachedSheet(shown.controller->window()), dialog);
    // The observer holds the delegate while the sheet is open; the check after the accepted choice
    // expects it to be null again.
    EXPECT_NE(shown.pane->observer()->openPanelDelegate(), nullptr);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), platform::Paths::realHomeFolder());
    QFile file(m_root + u"/notes.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(panel->isEnabledPath(file.fileName()));
    EXPECT_TRUE(panel->isEnabledPath(plain));
    EXPECT_FALSE(panel->isEnabledPath(package));
    EXPECT_FALSE(panel->isEnabledPath(u"/Library2"_s));

    // "/" is refused: the panel says why and stays open.
    testsupport::RecordingAlertPresenter presenter;
    dialog->setDirectory(u"/"_s);
    dialog->selectFile(u"/"_s);
    // QFileDialog declares accept as protected while QDialog has it public. The cast only gives
    // access: the call is virtual and still runs the file dialog's own handling, including the
    // panel's refusal.
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_TRUE(presenter.shownAsSheet.at(0));
    EXPECT_EQ(presenter.alerts.at(0).messageText, u"Invalid location"_s);
    EXPECT_EQ(presenter.alerts.at(0).informativeText,
              u"You cannot grant access to \u201C/\u201D, the folder that holds the whole file "
              u"system."_s);
    EXPECT_TRUE(dialog->isVisible());
    // Nothing may be stored at this point, so the single grant found later can come only from the
    // second choice in the same dialog.
    EXPECT_TRUE(storedValue().toList().isEmpty());

    dialog->setDirectory(m_root);
    dialog->selectFile(plain);
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_EQ(storedPaths(), QStringList{plain});
    EXPECT_EQ(shown.shownPaths(), QStringList{plain});
    EXPECT_EQ(shown.pane->observer()->openPanelDelegate(), nullptr);
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(shown.controller->window()));

    QTest::mouseClick(shown.folderRows()[0]->plusButton(), Qt::LeftButton);
    ASSERT_NE(shown.pane->openPanel(), nullptr);
    // The second click must open a new panel and not bring back the finished one.
    ASSERT_NE(shown.pane->openPanel(), panel);
    shown.pane->openPanel()->dialog()->reject();
    EXPECT_EQ(storedPaths(), QStringList{plain});
    EXPECT_EQ(shown.shownPaths(), QStringList{plain});
}

// The chooser lives on until its deferred deletion, after its delegate went (at the sheet's end,
// or with the pane): its hooks then refuse everything instead of asking what is gone.
TEST_F(TVKFolderAccessPane, TheChooserRefusesOnceItsDelegateIsGone)
{
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    auto *addRow = qobject_cast<AddRow *>(shown.pane->rowViewControllers().value(0));
    ASSERT_NE(addRow, nullptr);
    const QString plain = folder(u"Plain"_s);
    QTest::mouseClick(addRow->plusButton(), Qt::LeftButton);
    platform::widgets::OpenPanel *panel = shown.pane->openPanel();
    ASSERT_NE(panel, nullptr);
    // The same path is enabled here and refused after the delegate is taken away, so the delegate
    // alone accounts for the change.
    ASSERT_TRUE(panel->isEnabledPath(plain));

    shown.pane->observer()->setOpenPanelDelegate(nullptr);
    EXPECT_FALSE(panel->isEnabledPath(plain));
    QFileDialog *dialog = panel->dialog();
    dialog->setDirectory(m_root);
    dialog->selectFile(plain);
    // A refused choice leaves the dialog open, so visibility together with the empty store shows
    // that accept had no effect. The dialog is then closed by rejecting it, before the window
    // goes.
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(storedValue().toList().isEmpty());
    dialog->reject();
}

TEST_F(TVKFolderAccessPane, TheQuestionButtonShowsTheExplanationAsASheet)
{
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    QTest::mouseClick(shown.pane->questionButton(), Qt::LeftButton);
    QDialog *sheet = shown.pane->questionWindow();
    EXPECT_EQ(platform::widgets::Sheet::attachedSheet(shown.controller->window()), sheet);
    // The sheet is attached at once but may become visible later, so the test waits before it
    // clicks.
    ASSERT_TRUE(testsupport::waitUntil([sheet] { return sheet->isVisible(); }));
    // The button is found by its object name; changing that name in the window would make this
    // lookup return null.
    sheet->findChild<QPushButton *>(u"questionWindowCloseButton"_s)->click();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(shown.controller->window()));
    EXPECT_FALSE(sheet->isVisible());
}

// The row is built inside the death statement, so the abort happens in the child process and the
// test run goes on. The text is matched against what the child writes to its error output.
TEST(TVKFolderAccessFolderRowDeathTest, OnlyTwoBackgroundsExist)
{
    EXPECT_DEATH(
        {
            FolderRow row;
            row.setBackground(2);
        },
        "invalid background setting");
}

// Packages and the refused locations are greyed out, by plain prefix for the system's four
// ("/Library2" too) and by components for the virtual file systems; they and "/" cannot be
// confirmed.
TEST_F(TVKFolderAccessPane, TheOpenPanelGreysOutAndRefusesSystemLocationsAndPackages)
{
    // Asked directly, without pane or dialog, so that both answers can be checked for each path.
    const TVKFolderAccessPreferencesOpenPanelDelegate delegate;
    const QString package = folder(u"Cats.tqlib"_s);
    const QString home = platform::Paths::realHomeFolder();
    // Why the panel refuses it; null: accepted.
    struct Case
    {
        QString path;
        bool enabled;
        // Null and not merely empty matters here, as the loop uses isNull to tell whether the path
        // should be accepted; the {} entries give a null string.
        QString refusal;
    };
    const QString library = u"You cannot grant access to folders within the Library folder."_s;
    const QString root
        = u"You cannot grant access to \u201C/\u201D, the folder that holds the whole "
          u"file system."_s;
    // Enabling and confirming are separate answers. "/" and "/./" are enabled yet refused, while
    // the package is greyed out though validateUrl itself returns true. "/Library2" is caught
    // because it starts with "/Library", whereas "/devices" passes although it starts with "/dev".
    const Case cases[] = {
        {folder(u"Plain"_s), true, {}},
        {package, false, {}},
        {u"/System/Library"_s, false,
         u"You cannot grant access to folders within the System folder."_s},
        {u"/Applications"_s, false,
         u"You cannot grant access to folders within the Applications folder."_s},
        {u"/Library"_s, false, library},
        {u"/Library2"_s, false, library},
        {home + u"/Library/Caches", false,
         u"You cannot grant access to folders within the Library folder that is in your "
         u"user\u2019s folder."_s},
        {home + u"/Documents", true, {}},
        {u"/proc/self"_s, false,
         u"You cannot grant access to \u201C/proc/self\u201D: it lies within /proc, whose files "
         u"are the running system's views of its devices and processes, which can block or never "
         u"end when they are read."_s},
        {u"/devices"_s, true, {}},
        {u"/"_s, true, root},
        {u"/./"_s, true, root},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(delegate.shouldEnableUrl(c.path), c.enabled);
        // A new error for each case, so a message left by one refusal cannot show up in the next.
        // For an accepted path both the message and the suggestion must stay unset.
        platform::Error error;
        EXPECT_EQ(delegate.validateUrl(c.path, &error), c.refusal.isNull());
        EXPECT_EQ(error.message, c.refusal.isNull() ? QString() : u"Invalid location"_s);
        EXPECT_EQ(
            error.userInfo.value(platform::widgets::OpenPanel::kRecoverySuggestionKey).toString(),
            c.refusal);
    }
}

// For a person to look at: the pane with no grant and with three.
TEST_F(TVKFolderAccessPane, RendersWithNoRowsAndWithThreeRows)
{
    {
        // The inner scope closes the first window before any grant is added, so the second one is
        // built from the three stored grants.
        ShownPane shown;
        ASSERT_TRUE(shown.exposed);
        EXPECT_TRUE(shown.controller->window()->grab().save(
            testsupport::outputFolder() + u"/preferences-folder-access-empty.png"));
    }
    for (const QString &name : {u"Documents"_s, u"Pictures/Holidays 2024"_s, u"Projects"_s}) {
        ASSERT_TRUE(store()->addUrl(folder(name)));
    }
    ShownPane shown;
    ASSERT_TRUE(shown.exposed);
    // The test fails if the picture cannot be written; what it shows is compared with nothing.
    EXPECT_TRUE(shown.controller->window()->grab().save(
        testsupport::outputFolder() + u"/preferences-folder-access-three-rows.png"));
}
