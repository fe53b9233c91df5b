// The opening sequence of a library window: the question about a library marked open, the data
// version checks, "isOpen", the preparation, the migration notice, and what the window does when
// it becomes main again.

#include "library/LibraryTestSupport.h"

#include "controls/LibraryBottomBarPlusButton.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryMigratedWindowController.h"
#include "library/window/TVKLibraryWindow.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "platform/UndoManager.h"
#include "storage/AlertCustom.h"
#include "storage/TVKLibraryDamagedFiles.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;

namespace {

struct OpeningCase
{
    const char *name;
    QVariantMap info; // info.plist besides "name"
    QString sheet; // the sheet that the opening shows, or empty
    QString button; // the button that answers it
    QString isOpenWhileTheSheetShows;
    bool readyAfter;
    QString isOpenAfter;
    QString picture;
};

} // namespace

TEST(TVKLibraryWindowControllerOpening, SheetsAndOpenStatusFollowInfoPlist)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const OpeningCase cases[] = {
        {"marked open, Close",
         {{u"dataVersion"_s, 1}, {u"isOpen"_s, true}},
         u"Library already open?"_s,
         u"Close"_s,
         u"YES"_s,
         false,
         u"YES"_s,
         u"library-already-open-sheet"_s},
        {"marked open, Proceed",
         {{u"dataVersion"_s, 1}, {u"isOpen"_s, true}},
         u"Library already open?"_s,
         u"Proceed"_s,
         u"YES"_s,
         true,
         u"YES"_s,
         {}},
        {"marked closed",
         {{u"dataVersion"_s, 1}, {u"isOpen"_s, false}},
         {},
         {},
         {},
         true,
         u"YES"_s,
         {}},
        {"data version absent", {}, {}, {}, {}, true, u"YES"_s, {}},
        {"data version 2",
         {{u"dataVersion"_s, 2}},
         u"Tamsel version too old"_s,
         u"Close"_s,
         u"YES"_s,
         false,
         u"NO"_s,
         u"tamsel-version-too-old-sheet"_s},
        {"data version 0",
         {{u"dataVersion"_s, 0}},
         u"Invalid data version"_s,
         u"Close"_s,
         u"YES"_s,
         false,
         u"NO"_s,
         u"invalid-data-version-sheet"_s},
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap info = c.info;
        info.insert(u"name"_s, u"Books"_s);
        const QString folder = makeLibrary(u"Books.tqlib"_s, info);
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->window()->windowTitle(), u"Books"_s);

        if (!c.sheet.isEmpty()) {
            QMessageBox *sheet = waitForAlertSheet(controller->window(), c.sheet);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->icon(), QMessageBox::Critical);
            EXPECT_EQ(isOpenOf(folder), c.isOpenWhileTheSheetShows);
            EXPECT_FALSE(controller->isReady());
            EXPECT_TRUE(platform::widgets::WindowEvents::isMainWindow(controller->window()));
            if (!c.picture.isEmpty()) {
                render(sheet, c.picture);
            }
            clickButton(sheet, c.button);
        }
        EXPECT_TRUE(waitUntil([&] { return controller->isReady() == c.readyAfter; }));
        EXPECT_EQ(controller->isClosed(), !c.readyAfter);
        EXPECT_EQ(controller->window()->isVisible(), c.readyAfter);
        EXPECT_EQ(isOpenOf(folder), c.isOpenAfter);
        EXPECT_EQ(readInfo(folder).value(u"dataVersion"_s).toInt(),
                  c.info.value(u"dataVersion"_s, 1).toInt())
            << "an absent data version is written as 1";
        EXPECT_TRUE(presenter.modalAlerts.empty());
        presenter.sheets.clear();
    }
}

// The texts of the sheets, as the user reads them.
TEST(TVKLibraryWindowControllerOpening, SheetTexts)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString support = u"If this problem persists, please contact "_s
        + AlertCustom::supportEmailAddress() + u" for assistance."_s;
    struct TextCase
    {
        QVariantMap info;
        QString message;
        QString informative;
        QStringList buttons;
    };
    const TextCase cases[] = {
        {{{u"isOpen"_s, true}},
         u"Library already open?"_s,
         u"This library is either already open on another computer or was incorrectly closed in "
         u"the past.\n\nTamsel does not support working on the same library on multiple computers "
         u"at the same time. If you try this, you may encounter unexpected behavior or data loss."
         u"\n\nPlease proceed only after closing the library on your other computer(s), or if you "
         u"know the library isn’t open anywhere else."_s,
         {u"Close"_s, u"Proceed"_s}},
        {{{u"dataVersion"_s, 7}},
         u"Tamsel version too old"_s,
         u"This library cannot be opened, probably because the current version of Tamsel is too "
         u"old. Please install the latest version of Tamsel and try again."_s,
         {u"Close"_s}},
        {{{u"dataVersion"_s, 0}},
         u"Invalid data version"_s,
         u"This library cannot be opened because its data version was not recognized. "_s + support,
         {u"Close"_s}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.message));
        QVariantMap info = c.info;
        info.insert(u"name"_s, u"Texts"_s);
        const QString folder = makeLibrary(u"Texts.tqlib"_s, info);
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
        ASSERT_NE(controller, nullptr);
        QMessageBox *sheet = waitForAlertSheet(controller->window(), c.message);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->informativeText(), c.informative);
        QStringList buttons;
        for (const QAbstractButton *button : sheet->buttons()) {
            buttons.append(button->text());
        }
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        clickButton(sheet, u"Close"_s);
    }
}

// Without a stored frame the content is 801 by 460 and the window is centred; moving the window
// stores the new frame, and the window opened again comes back where it was, at its size, inside
// the frame that the window system gives it; a stored frame that fits the screen is restored
// exactly, and one saved on a larger screen is fitted into this one.
TEST(TVKLibraryWindowControllerOpening, DefaultFrameAndExactRestore)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder = makeLibrary(u"Frames.tqlib"_s, namedInfo(u"Frames"_s));
    platform::Error error;
    std::unique_ptr<TVKLibraryWindowController> controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    const QWidget *content = controller->window()->centralWidget();
    EXPECT_EQ(content->size(), QSize(801, 460));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = controller->window()->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - available.center().y()), 1);
    controller->showWindow();
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
    render(controller->window(), u"library-window"_s);

    // Moved and resized, within the screen: the frame is written once the change has settled.
    controller->window()->move(controller->window()->pos() + QPoint(20, 10));
    controller->window()->resize(controller->window()->size() - QSize(60, 40));
    const YUpRect moved = WindowYUpFrame::storedFrame(controller->window());
    const QRect movedFrame = controller->window()->frameGeometry();
    ASSERT_NE(movedFrame, controller->window()->geometry()) << "the platform frames its windows";
    ASSERT_TRUE(waitUntil([&] {
        std::optional<QRectF> stored;
        controller->libraryPreferencesFileFacade()->mainWindowFrame(&stored, nullptr);
        return stored == QRectF(moved.x, moved.y, moved.width, moved.height);
    }));
    // Closed and opened again, twice: neither larger by the frame nor moved by it.
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        controller.reset();
        controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        ASSERT_NE(controller, nullptr);
        controller->showWindow();
        ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
        EXPECT_EQ(controller->window()->frameGeometry(), movedFrame);
        EXPECT_EQ(WindowYUpFrame::storedFrame(controller->window()), moved);
    }
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    controller.reset();

    // Restored exactly.
    const QRectF stored(43, 77, 700, 500);
    controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->libraryPreferencesFileFacade()->setMainWindowFrame(stored, &error));
    controller.reset();
    controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    const YUpRect restored = WindowYUpFrame::storedFrame(controller->window());
    EXPECT_EQ(QRectF(restored.x, restored.y, restored.width, restored.height), stored);
    controller.reset();

    // Saved on a larger screen: taller than this one and past its right edge, the window is
    // fitted into it, frame and all, once it shows.
    const QRectF larger(available.right() - 400, 0, 700, available.height() + 250);
    controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->libraryPreferencesFileFacade()->setMainWindowFrame(larger, &error));
    controller.reset();
    controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    controller->showWindow();
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
    const QRect fitted = controller->window()->frameGeometry();
    EXPECT_TRUE(available.contains(fitted))
        << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height();
    EXPECT_EQ(controller->window()->width(), 700) << "the width fitted already";
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
}

// The look deep into items.sqlite3 runs beside the making of the window. While it has not ended
// the window answers, its event loop turning, and nothing opens; once it has, the opening goes on.
TEST(TVKLibraryWindowControllerOpening, TheOpeningWaitsForTheDeepLookWithoutHoldingTheWindow)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder = makeLibrary(u"Deep.tqlib"_s, namedInfo(u"Deep"_s));
    // With its settings files there, the window's first reads write nothing.
    ASSERT_TRUE(platform::PropertyList::writeFile(folder + u"/preferences.plist"_s, QVariantMap()));
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    // Longer than the drain below may take: a window that waited for the look would not answer.
    TVKLibraryWindowController::setDeepLookHookForTesting([released, &held] {
        held = true;
        released.wait_for(std::chrono::seconds(7));
    });
    const auto restore
        = qScopeGuard([] { TVKLibraryWindowController::setDeepLookHookForTesting({}); });
    platform::Error error;
    std::unique_ptr<TVKLibraryWindowController> controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    controller->showWindow();
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    EXPECT_TRUE(testsupport::drainEventLoop());
    EXPECT_FALSE(controller->isReady());
    release.set_value();
    EXPECT_TRUE(waitUntil([&] { return controller->isReady(); }));
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
}

namespace {

// Holds the reading of the loading phase on its worker until released, or until the reading is
// told to stop.
struct HeldLoading
{
    HeldLoading()
    {
        TVKInnerLibraryViewController::setLoadingHookForTesting(
            [released = released, held = held](const std::atomic<bool> &cancel) {
                held->store(true);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(7);
                while (!cancel && std::chrono::steady_clock::now() < end
                       && released.wait_for(std::chrono::milliseconds(1))
                           == std::future_status::timeout) { }
            });
    }
    ~HeldLoading()
    {
        release();
        TVKInnerLibraryViewController::setLoadingHookForTesting({});
    }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

    std::promise<void> m_release;
    std::shared_future<void> released = m_release.get_future().share();
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
    bool m_released = false;
};

} // namespace

// The items are read on a worker: meanwhile the window answers, the phases after the loading wait,
// and the commands that reach the library's content are disabled (those that leave it alone
// serve). Once the reading has ended the phases follow in their order.
TEST(TVKLibraryWindowControllerOpening, TheLoadingRunsBesideTheWindowAndThePhasesFollowIt)
{
    SheetPresenter presenter;
    ShortDelays delays;
    HeldLoading loading;
    const QString folder = makeLibrary(u"Loading.tqlib"_s, namedInfo(u"Loading"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShownWhileLoading(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return loading.held->load(); }));
    EXPECT_TRUE(testsupport::drainEventLoop());

    auto *inner
        = qobject_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(controller->isLoading());
    EXPECT_FALSE(controller->isReady());
    EXPECT_EQ(isOpenOf(folder), u"YES"_s);
    EXPECT_NE(inner->sidebarViewController(), nullptr) << "the preliminary phase ran";
    EXPECT_EQ(inner->listViewController(), nullptr) << "the final phase waits";
    EXPECT_FALSE(inner->itemsAreACompleteLoad());
    for (const QString &action :
         {u"libraryImportFiles"_s, u"libraryShowAttributesSheet"_s, u"libraryLocation"_s,
          u"libraryName"_s, u"libraryDelete"_s, u"performFindPanelAction"_s}) {
        EXPECT_FALSE(controller->validateAction(action, nullptr)) << qPrintable(action);
    }
    EXPECT_TRUE(controller->validateAction(u"libraryRevealInFinder"_s, nullptr));
    EXPECT_FALSE(controller->bottomLeftPlusButton()->isEnabled());

    loading.release();
    EXPECT_TRUE(waitUntil([&] { return controller->isReady(); }));
    EXPECT_FALSE(controller->isLoading());
    EXPECT_TRUE(inner->itemsAreACompleteLoad());
    ASSERT_NE(inner->listViewController(), nullptr);
    EXPECT_NE(inner->sidebarViewController()->selectedItem(), nullptr)
        << "the view-ready phase selected the Library row";
    EXPECT_TRUE(controller->validateAction(u"libraryImportFiles"_s, nullptr));
    EXPECT_TRUE(controller->bottomLeftPlusButton()->isEnabled());
    EXPECT_TRUE(presenter.modalAlerts.empty());
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
}

// A window closed while its library loads has nothing to save: it closes at once, clears the open
// mark, and its reading ends unseen, whether the controller goes while the reading runs (it
// stops the reading and waits for its end: the reading finds the files through it) or after.
TEST(TVKLibraryWindowControllerOpening, AWindowClosedWhileItsLibraryLoadsSavesNothing)
{
    SheetPresenter presenter;
    ShortDelays delays;
    for (const bool readingEndsFirst : {false, true}) {
        SCOPED_TRACE(readingEndsFirst ? "the reading ends first" : "the controller goes first");
        HeldLoading loading;
        const QString folder = makeLibrary(u"Closed.tqlib"_s, namedInfo(u"Closed"_s));
        std::unique_ptr<TVKLibraryWindowController> controller = openShownWhileLoading(folder);
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(waitUntil([&] { return loading.held->load(); }));

        EXPECT_TRUE(controller->closeLibraryGracefullyAndSetOpenStatusToNo());
        EXPECT_TRUE(controller->isClosed());
        EXPECT_FALSE(controller->window()->isVisible());
        EXPECT_EQ(isOpenOf(folder), u"NO"_s);
        if (readingEndsFirst) {
            loading.release();
            EXPECT_TRUE(testsupport::drainEventLoop());
        }
        controller.reset();
        EXPECT_TRUE(testsupport::drainEventLoop());
        EXPECT_FALSE(QFileInfo::exists(folder + u"/sidebar-items.plist"_s));
        EXPECT_EQ(isOpenOf(folder), u"NO"_s);
        EXPECT_TRUE(presenter.modalAlerts.empty());
    }
}

// The toolbar takes the stored display mode, visibility and size.
TEST(TVKLibraryWindowControllerOpening, ToolbarStateComesFromThePreferences)
{
    SheetPresenter presenter;
    const QString folder = makeLibrary(u"Toolbar.tqlib"_s, namedInfo(u"Toolbar"_s));
    platform::Error error;
    auto controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    QToolBar *toolbar = controller->window()->findChild<QToolBar *>(u"mainToolbar"_s);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    const TVKLibraryPreferencesFileFacade *preferences = controller->libraryPreferencesFileFacade();
    ASSERT_TRUE(preferences->setMainToolbarDisplayMode(2, &error));
    ASSERT_TRUE(preferences->setMainToolbarIsHidden(true, &error));
    ASSERT_TRUE(preferences->setMainToolbarUsesSmallSize(true, &error));
    ASSERT_TRUE(preferences->waitForWrites());
    controller.reset();

    controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
    ASSERT_NE(controller, nullptr);
    toolbar = controller->window()->findChild<QToolBar *>(u"mainToolbar"_s);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_EQ(toolbar->iconSize(), QSize(24, 24));
}

// Creation fails, with its message, when the library cannot be read.
TEST(TVKLibraryWindowControllerOpening, CreationFailures)
{
    SheetPresenter presenter;
    const QString nameless = makeLibrary(u"Nameless.tqlib"_s, {{u"dataVersion"_s, 1}});
    const QString badInfo = makeLibrary(u"BadInfo.tqlib"_s, namedInfo(u"Bad"_s));
    // An info.plist that is not a dictionary cannot be read, and is never written over.
    ASSERT_TRUE(platform::PropertyList::writeFile(badInfo + u"/info.plist"_s, QVariantList{1, 2}));
    struct Case
    {
        QString folder;
        QString message;
    };
    const Case cases[] = {
        {nameless, u"Name not found in info file."_s},
        // Refused by the look before the window reads anything; the error says why.
        {badInfo, u"Unable to read library file: "_s + badInfo + u"/info.plist"_s},
        {librariesRoot() + u"/Missing.tqlib"_s, u"Unable to create library folder tracker"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.message));
        testsupport::LogCapture log;
        platform::Error error;
        EXPECT_EQ(TVKLibraryWindowController::initWithLibraryFolderUrl(c.folder, false, 1, &error),
                  nullptr);
        EXPECT_TRUE(log.contains(c.message)) << qPrintable(log.lines().join(u'\n'));
        EXPECT_EQ(TVKLibraryDamagedFiles::refusalOfError(error).file,
                  c.folder == badInfo ? u"info.plist"_s : QString());
    }
    EXPECT_EQ(platform::PropertyList::readFile(badInfo + u"/info.plist"_s),
              QVariant(QVariantList{1, 2}));
}

// A name that a binary info.plist of another writer holds with a NUL (which XML cannot carry) is
// shown with the NUL replaced, and kept as it stood through the opening and the closing, which
// write the open flag beside it.
TEST(TVKLibraryWindowControllerOpening, ANameWithANulIsShownReplacedAndKept)
{
    SheetPresenter presenter;
    const QString folder = makeLibrary(u"Nul.tqlib"_s, {});
    const QString name = QString::fromUtf16(u"ab\0cd", 5);
    QFile info(folder + u"/info.plist"_s);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write(platform::PropertyList::writeBinary(
        QVariantMap{{u"name"_s, name}, {u"dataVersion"_s, qint64(1)}}));
    info.close();

    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
    EXPECT_EQ(controller->window()->windowTitle(), u"ab\ufffdcd"_s);
    EXPECT_EQ(readInfo(folder).value(u"name"_s), QVariant(name));
    EXPECT_EQ(isOpenOf(folder), u"YES"_s);
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_EQ(readInfo(folder).value(u"name"_s), QVariant(name));
    EXPECT_EQ(isOpenOf(folder), u"NO"_s);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// Files that become links while the library is open (another program, a sync tool) are never
// written through: what the closing writes (the open flag, the preferences) stays inside the
// package, and the files the links lead to stay as they were.
TEST(TVKLibraryWindowControllerOpening, ALinkThatTakesAFilesPlaceWhileOpenIsNeverWrittenThrough)
{
    SheetPresenter presenter;
    const QString folder = makeLibrary(u"Linked later.tqlib"_s, namedInfo(u"Linked later"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));

    const QString outside = librariesRoot() + u"/outside-linked-later.plist"_s;
    QFile::remove(outside);
    ASSERT_TRUE(platform::PropertyList::writeFile(
        outside, QVariantMap{{u"name"_s, u"Elsewhere"_s}, {u"isOpen"_s, u"NO"_s}}));
    QFile original(outside);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray outsideBefore = original.readAll();
    original.close();
    for (const QString &name : {u"info.plist"_s, u"preferences.plist"_s}) {
        QFile::remove(folder + u'/' + name);
        ASSERT_TRUE(QFile::link(outside, folder + u'/' + name));
    }

    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), outsideBefore);
    for (const QString &name : {u"info.plist"_s, u"preferences.plist"_s}) {
        EXPECT_TRUE(QFileInfo(folder + u'/' + name).isSymLink()) << qPrintable(name);
    }
}

// A types.plist that cannot be read does not keep the library from opening: the default types
// stand in, the file is kept as it stood, and the user is told once, before the notice of a
// migration that is due too.
TEST(TVKLibraryWindowControllerOpening, UnreadableTypesAreToldOnceAndKept)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder = makeLibrary(u"Untyped.tqlib"_s, namedInfo(u"Untyped"_s));
    const QByteArray garbage = "garbage <<< no property list";
    QFile types(folder + u"/types.plist"_s);
    ASSERT_TRUE(types.open(QIODevice::WriteOnly));
    types.write(garbage);
    types.close();
    QFile marker(folder + u"/.migrated"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    QMessageBox *told = waitForAlertSheet(controller->window(), u"File types not read"_s);
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(controller->isReady());
    EXPECT_EQ(told->informativeText(),
              u"The file types of this library could not be read from its file “"_s + folder
                  + u"/types.plist”; the file may be damaged. Tamsel uses the default file types "
                    u"(every file can be imported, without type groups) and leaves the file as it "
                    u"is until you change the file types."_s);
    clickButton(told, u"OK"_s);
    ASSERT_TRUE(waitUntil([&] {
        const QDialog *sheet = platform::widgets::Sheet::attachedSheet(controller->window());
        return sheet && sheet->objectName() == u"LibraryMigratedWindow"_s;
    }));
    auto *notice
        = qobject_cast<TVKLibraryMigratedWindowController *>(controller->windowController());
    ASSERT_NE(notice, nullptr);
    notice->window()->findChild<QCheckBox *>(u"iHaveCarefullyReadCheckbox"_s)->setChecked(true);
    notice->window()->findChild<QPushButton *>(u"dismissButton"_s)->click();
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    EXPECT_EQ(types.readAll(), garbage);
    EXPECT_EQ(std::count_if(presenter.sheets.begin(), presenter.sheets.end(),
                            [](const platform::Alert &alert) {
                                return alert.messageText == u"File types not read"_s;
                            }),
              1);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// Window settings that cannot be read (an empty preferences.plist) and lists stored in a form
// this version does not read keep no library from opening: the defaults stand in, or the lists
// are not shown, the user is told once, and the file is kept as it stood through the opening and
// a close that changed nothing.
TEST(TVKLibraryWindowControllerOpening, UnreadSettingsAndListsAreToldOnceAndKept)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QVariantList theirLists{
        QVariantMap{{u"kind"_s, u"list"_s}, {u"name"_s, u"Reading"_s}},
        QVariantMap{{u"kind"_s, u"folder"_s}, {u"name"_s, u"Archive"_s}},
    };
    const struct
    {
        const char *name;
        QString file;
        QByteArray bytes;
        QString title;
        QString text; // after the file's path
    } cases[] = {
        {"an empty preferences.plist", u"preferences.plist"_s, QByteArray(),
         u"Window settings not read"_s,
         u"”; the file may be damaged. Tamsel uses the default settings and leaves the file as it "
         u"is until you change a setting."_s},
        {"lists of another layout", u"sidebar-items.plist"_s,
         platform::PropertyList::writeXml(theirLists), u"Lists not read"_s,
         u"”: they are stored in a form that this version of Tamsel does not read. No list is "
         u"shown, and Tamsel keeps them in the file as they are."_s},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"Unread "_s + QString::number(++index);
        const QString folder = makeLibrary(name + u".tqlib"_s, namedInfo(name));
        QFile file(folder + u'/' + c.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        presenter.sheets.clear();

        std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
        ASSERT_NE(controller, nullptr);
        QMessageBox *told = waitForAlertSheet(controller->window(), c.title);
        ASSERT_NE(told, nullptr);
        EXPECT_TRUE(controller->isReady());
        EXPECT_TRUE(told->informativeText().endsWith(folder + u'/' + c.file + c.text))
            << qPrintable(told->informativeText());
        clickButton(told, u"OK"_s);
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
        file.close();
        EXPECT_EQ(std::count_if(
                      presenter.sheets.begin(), presenter.sheets.end(),
                      [&](const platform::Alert &alert) { return alert.messageText == c.title; }),
                  1);
        EXPECT_TRUE(presenter.modalAlerts.empty());
    }
}

// A migrated library shows its notice once: it ends only through Dismiss, which the checkbox
// enables, and then the marker goes.
TEST(TVKLibraryWindowControllerOpening, MigrationNoticeIsShownOnce)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder = makeLibrary(u"Migrated.tqlib"_s, namedInfo(u"Migrated"_s));
    QFile marker(folder + u"/.migrated"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const QDialog *sheet = platform::widgets::Sheet::attachedSheet(controller->window());
        return sheet && sheet->objectName() == u"LibraryMigratedWindow"_s && sheet->isVisible();
    }));
    EXPECT_TRUE(controller->isReady());
    auto *notice
        = qobject_cast<TVKLibraryMigratedWindowController *>(controller->windowController());
    ASSERT_NE(notice, nullptr);
    render(notice->window(), u"library-migrated-sheet"_s);
    auto *dismiss = notice->window()->findChild<QPushButton *>(u"dismissButton"_s);
    auto *checkbox = notice->window()->findChild<QCheckBox *>(u"iHaveCarefullyReadCheckbox"_s);
    ASSERT_TRUE(dismiss && checkbox);
    EXPECT_FALSE(dismiss->isEnabled());
    // Neither Escape nor the close box ends the notice unread, nor once it may be dismissed.
    for (const bool read : {false, true}) {
        checkbox->setChecked(read);
        EXPECT_EQ(dismiss->isEnabled(), read);
        QTest::keyClick(notice->window(), Qt::Key_Escape);
        EXPECT_FALSE(notice->window()->close());
        QCoreApplication::processEvents();
        EXPECT_EQ(platform::widgets::Sheet::attachedSheet(controller->window()), notice->window());
        EXPECT_TRUE(notice->window()->isVisible());
        EXPECT_TRUE(QFile::exists(folder + u"/.migrated"_s));
    }
    dismiss->click();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(controller->window()));
    EXPECT_FALSE(QFile::exists(folder + u"/.migrated"_s));
    EXPECT_EQ(controller->windowController(), nullptr);
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    controller.reset();

    controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());
    settle();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(controller->window()));
}

// Every later return of the window to main locates the library folder again: a folder deleted
// while another window was in front is reported then.
TEST(TVKLibraryWindowControllerOpening, BecomingMainAgainReportsAFolderDeletedMeanwhile)
{
    SheetPresenter presenter;
    ShortDelays delays;
    auto [folder, controller] = openReadyLibrary(u"Deleted"_s);
    ASSERT_TRUE(controller && controller->isReady());

    QWidget other;
    activateOther(&other);
    // Not told by file coordination: only the window's return finds out.
    controller->libraryFolderTracker()->removeFromFilePresenters();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    settle();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(controller->window()));

    controller->showWindow();
    QMessageBox *sheet = waitForAlertSheet(controller->window(), u"Library not found"_s);
    ASSERT_NE(sheet, nullptr);
    render(sheet, u"library-not-found-sheet"_s);
    clickButton(sheet, u"Close"_s);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
}

// An existing library's window becomes main: the sequence runs once; a sheet on the window and a
// modal alert leave it main and start nothing again.
TEST(TVKLibraryWindowControllerOpening, SheetsAndAlertsDoNotRestartTheOpening)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder
        = makeLibrary(u"Once.tqlib"_s, {{u"name"_s, u"Once"_s}, {u"isOpen"_s, true}});
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    QMessageBox *sheet = waitForAlertSheet(controller->window(), u"Library already open?"_s);
    ASSERT_NE(sheet, nullptr);
    settle();
    EXPECT_EQ(presenter.sheets.size(), 1u) << "one question, however often activation comes";
    clickButton(sheet, u"Proceed"_s);
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
    EXPECT_EQ(presenter.sheets.size(), 1u);
    EXPECT_TRUE(platform::widgets::WindowEvents::isMainWindow(controller->window()));
}

// The window's delegate hands the library's undo manager to the window.
TEST(TVKLibraryWindowControllerOpening, TheWindowsUndoManagerIsTheLibrarys)
{
    SheetPresenter presenter;
    auto [folder, controller] = openReadyLibrary(u"Undo"_s);
    ASSERT_TRUE(controller && controller->isReady());
    auto *window = qobject_cast<TVKLibraryWindow *>(controller->window());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(controller->innerLibraryViewController()->undoManager(), nullptr);
    EXPECT_EQ(window->windowDelegate()->windowWillReturnUndoManager(window),
              controller->innerLibraryViewController()->undoManager());
    EXPECT_TRUE(qobject_cast<QSplitter *>(controller->innerLibraryViewController()->view()));
    EXPECT_EQ(controller->innerLibraryViewController()->view()->parentWidget(),
              controller->contentViewBox());
}
