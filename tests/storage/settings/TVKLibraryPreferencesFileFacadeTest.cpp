/*
 * These tests cover the window settings a library keeps for each installation: preferences.plist
 * holds a dictionary that maps an installation's identifier to an inner dictionary of settings. A
 * setter changes the value in effect at once and leaves the file to a write on the settings
 * thread, so a test calls waitForWrites before it looks at the file. Getters answer from the
 * values in effect, which is why the tests check the file and the getters separately. The later
 * tests add refused writes, damaged files and a library folder that moves between two writes.
 */
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include "storage/ErrorCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "support/SettingsWriteGate.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <vector>

using settingsfixture::kOtherInstallation;
using settingsfixture::kThisInstallation;
using settingsfixture::readBytes;
using Facade = TVKLibraryPreferencesFileFacade;

namespace {

const QString kPreferences = QStringLiteral("preferences.plist");

class LibraryPreferencesFileFacadeTest : public settingsfixture::SettingsFixture
{
protected:
    // Looks into the file past the facade. An identifier that is missing, or whose entry is not a
    // dictionary, gives an empty map.
    QVariantMap innerDictionaryOf(const QString &uuid) const
    {
        return readPlist(kPreferences).toMap().value(uuid).toMap();
    }
    // Replaces the whole file, so entries of other installations are gone afterwards.
    void writeThisInstallation(const QVariantMap &inner) const
    {
        writePlist(kPreferences, QVariantMap{{kThisInstallation, inner}});
    }
};

TEST_F(LibraryPreferencesFileFacadeTest, WritingKeepsTheOtherInstallationsDictionary)
{
    // The second key is one the facade has no accessor for; it must survive too, which it would
    // not if the other entry were rebuilt from known settings.
    const QVariantMap other{{Facade::kMainWindowFrame, QStringLiteral("{{1, 2}, {3, 4}}")},
                            {QStringLiteral("keyOfALaterVersion"), QVariantList{qint64(1)}}};
    writePlist(kPreferences, QVariantMap{{kOtherInstallation, other}});

    ASSERT_TRUE(preferences().setMainToolbarIsHidden(true, nullptr));
    ASSERT_TRUE(preferences().setMainToolbarDisplayMode(2, nullptr));
    // Without this wait the file could still be in its old state, as the setters return before it
    // is written.
    ASSERT_TRUE(preferences().waitForWrites());

    EXPECT_EQ(innerDictionaryOf(kOtherInstallation), other);
    // The hidden flag is expected as the integer 1, in the same form as the display mode beside
    // it.
    EXPECT_EQ(innerDictionaryOf(kThisInstallation),
              (QVariantMap{{Facade::kMainToolbarIsHidden, qint64(1)},
                           {Facade::kMainToolbarDisplayMode, qint64(2)}}));
    std::optional<quint64> mode;
    ASSERT_TRUE(preferences().mainToolbarDisplayMode(&mode, nullptr));
    EXPECT_EQ(mode, 2u);
}

// A value set is in effect at once: reads answer it while the file is still being written, and
// the changes made meanwhile go into the file with the next write.
TEST_F(LibraryPreferencesFileFacadeTest, AValueSetIsReadBackBeforeTheFileIsWritten)
{
    testsupport::SettingsWriteGate gate(testsupport::SettingsWriteGate::WhenWaitedFor::StaysShut);
    ASSERT_TRUE(preferences().setMainToolbarDisplayMode(2, nullptr));
    // Returns once the first write stands at the gate. Only then is the flag set, so it is certain
    // to arrive while a write is under way.
    ASSERT_TRUE(gate.waitUntilReached(1));
    ASSERT_TRUE(preferences().setMainToolbarIsHidden(true, nullptr));

    std::optional<quint64> mode;
    std::optional<bool> hidden;
    ASSERT_TRUE(preferences().mainToolbarDisplayMode(&mode, nullptr));
    ASSERT_TRUE(preferences().mainToolbarIsHidden(&hidden, nullptr));
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(hidden, true);
    // No file exists yet, so both values read above can have come only from memory.
    EXPECT_FALSE(QFile::exists(filePath(kPreferences)));

    gate.open();
    ASSERT_TRUE(preferences().waitForWrites());
    EXPECT_EQ(innerDictionaryOf(kThisInstallation),
              (QVariantMap{{Facade::kMainToolbarDisplayMode, qint64(2)},
                           {Facade::kMainToolbarIsHidden, qint64(1)}}));
    // Two writes and no more: the first was already under way when the flag was set, so the flag
    // needed a second one.
    EXPECT_EQ(gate.reached(), 2);
}

// A write the disk refuses on the settings thread is told once, however many follow while the
// disk refuses; the values stay in effect, and the next write that succeeds carries them all.
// After that success a new refusal is told again.
TEST_F(LibraryPreferencesFileFacadeTest, ARefusedValueIsKeptToldOnceAndWrittenWithTheNext)
{
    std::vector<platform::Error> told;
    m_windowController->preferences->setRefusedWriteHandler(
        [&told](const platform::Error &error) { told.push_back(error); });
    const QString file = filePath(kPreferences);
    // Installs a hook that answers ENOSPC for the preferences file and 0, which lets the write
    // through, for any other path. The inner lambda copies the path and the switch, because the
    // hook is called long after this one has returned.
    const auto refuse = [&file](bool refusing) {
        platform::PropertyList::setWriteFailureForTesting([file, refusing](const QString &path) {
            return refusing && path == file ? ENOSPC : 0;
        });
    };
    // The hook outlives the test unless it is cleared, and a failed ASSERT leaves the function
    // early, so the clearing is tied to the scope.
    auto stopRefusing = qScopeGuard([] { platform::PropertyList::setWriteFailureForTesting({}); });
    // The library's file, made by the first read as when it opens.
    QVariant absent;
    ASSERT_TRUE(preferences().value(&absent, Facade::kMainToolbarDisplayMode, nullptr));

    refuse(true);
    ASSERT_TRUE(preferences().setMainToolbarDisplayMode(2, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    ASSERT_TRUE(testsupport::waitUntil([&told] { return !told.empty(); }));
    // Starts a second write while the disk still refuses; it fails like the first but must add
    // nothing to told.
    ASSERT_TRUE(preferences().setMainToolbarIsHidden(true, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    EXPECT_TRUE(preferences().hasUnsavedValues());
    // A second notice might still be waiting in the event loop. Running the loop dry first keeps
    // the count below from being right merely because that notice had not arrived.
    EXPECT_TRUE(testsupport::drainEventLoop());
    ASSERT_EQ(told.size(), 1u);
    // The ENOSPC from the hook has to remain recognisable as a full disk in the error that is
    // handed on.
    EXPECT_TRUE(ErrorCustom::isDiskFull(told.front()));
    std::optional<quint64> mode;
    std::optional<bool> hidden;
    ASSERT_TRUE(preferences().mainToolbarDisplayMode(&mode, nullptr));
    ASSERT_TRUE(preferences().mainToolbarIsHidden(&hidden, nullptr));
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(hidden, true);
    // The getters answer both values although neither is on disk.
    EXPECT_TRUE(innerDictionaryOf(kThisInstallation).isEmpty());

    refuse(false);
    // Sets a third value and no other, yet the file must end up with three: the two refused ones
    // go along with it.
    ASSERT_TRUE(preferences().setMainToolbarUsesSmallSize(true, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    EXPECT_FALSE(preferences().hasUnsavedValues());
    EXPECT_EQ(innerDictionaryOf(kThisInstallation),
              (QVariantMap{{Facade::kMainToolbarDisplayMode, qint64(2)},
                           {Facade::kMainToolbarIsHidden, qint64(1)},
                           {Facade::kMainToolbarUsesSmallSize, qint64(1)}}));

    refuse(true);
    ASSERT_TRUE(preferences().setMainToolbarDisplayMode(3, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    // The list is not emptied in between, so 2 means one notice for each of the two stretches of
    // refusal.
    EXPECT_TRUE(testsupport::waitUntil([&told] { return told.size() == 2; }));
}

// A file that cannot be read holds only window settings: the defaults stand in for it, the file
// is kept as it stands through every write that changes nothing in effect, and the first write
// that changes a setting replaces it with that setting alone. Anything but a regular file in its
// place is refused as before, and never written over.
TEST_F(LibraryPreferencesFileFacadeTest, AFileThatCannotBeReadIsKeptWhileTheDefaultsStandIn)
{
    // Three ways to be unreadable: no bytes at all, XML that breaks off, and a well-formed
    // property list whose root is an array. The array even contains a dictionary for this
    // installation, which must not be picked out of it.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"damaged", QByteArray("<?xml version=\"1.0\"?><plist><dict><key>x")},
        {"an array at the top",
         platform::PropertyList::writeXml(
             QVariantList{QVariantMap{{kThisInstallation, QVariantMap()}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(filePath(kPreferences));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        // A new facade for each case, so that values put in effect for the previous file do not
        // answer for this one.
        const Facade facade(m_windowController.get(), kThisInstallation);

        std::optional<QRectF> frame{QRectF(1, 1, 1, 1)};
        ASSERT_TRUE(facade.mainWindowFrame(&frame, nullptr));
        EXPECT_FALSE(frame.has_value());
        std::optional<bool> hidden;
        ASSERT_TRUE(facade.mainToolbarIsHidden(&hidden, nullptr));
        // With the whole file unreadable the getter answers the default itself, whereas a single
        // damaged inner dictionary gives an empty optional.
        EXPECT_EQ(hidden, Facade::kAbsentMainToolbarIsHidden);
        EXPECT_TRUE(facade.fileCouldNotBeRead());
        // What the window writes back as it closes, unchanged, and the frame where the window
        // system placed the window: the file stays.
        ASSERT_TRUE(facade.setMainToolbarIsHidden(false, nullptr));
        // An empty list of expanded items counts as no change, just like the flags around it that
        // are set to what is already in effect.
        ASSERT_TRUE(facade.setValue(QVariantList(), Facade::kSidebarExpandedItems, nullptr));
        ASSERT_TRUE(facade.setRightPaneBottomViewIsCollapsed(false, nullptr));
        const QRectF placed(40, 60, 800, 500);
        ASSERT_TRUE(facade.setMainWindowFrame(placed, nullptr));
        ASSERT_TRUE(facade.mainWindowFrame(&frame, nullptr));
        // The frame is in effect for this facade although the file has not been touched.
        EXPECT_EQ(frame, placed);
        EXPECT_EQ(readBytes(filePath(kPreferences)), c.bytes);

        // A setting changed: the file now holds it, and the frame with it.
        ASSERT_TRUE(facade.setMainToolbarDisplayMode(2, nullptr));
        // Checked before the wait: the mark is dropped as soon as the setter accepts the change,
        // not when the write has finished.
        EXPECT_FALSE(facade.fileCouldNotBeRead());
        ASSERT_TRUE(facade.waitForWrites());
        // A second facade has to get its values from the file, so it proves what the first could
        // answer from memory alone.
        const Facade reread(m_windowController.get(), kThisInstallation);
        std::optional<quint64> mode;
        ASSERT_TRUE(reread.mainToolbarDisplayMode(&mode, nullptr));
        EXPECT_EQ(mode, 2u);
        ASSERT_TRUE(reread.mainWindowFrame(&frame, nullptr));
        EXPECT_EQ(frame, placed);
        // Two entries, the display mode and the frame. The values written back unchanged earlier
        // are left out, as they differed in nothing from the defaults.
        EXPECT_EQ(readPlist(kPreferences).toMap().value(kThisInstallation).toMap().size(), 2);
    }

    ASSERT_TRUE(QFile::remove(filePath(kPreferences)));
    // A folder now stands where the file belongs. This is no damaged file for which defaults may
    // stand in, so reading and setting both fail.
    ASSERT_TRUE(QDir().mkpath(filePath(kPreferences)));
    QVariant value;
    EXPECT_FALSE(preferences().value(&value, Facade::kMainToolbarIsHidden, nullptr));
    EXPECT_FALSE(preferences().setMainToolbarDisplayMode(2, nullptr));
    // The mark means that defaults are standing in for a damaged file, so it stays off when the
    // call itself is refused.
    EXPECT_FALSE(preferences().fileCouldNotBeRead());
    EXPECT_TRUE(QFileInfo(filePath(kPreferences)).isDir());
}

// Only this installation's entry is damaged: it reads as empty so that the library still opens,
// and the next write replaces that entry alone.
TEST_F(LibraryPreferencesFileFacadeTest, ADamagedInnerDictionaryReadsAsEmptyAndIsReplacedAlone)
{
    const QVariantMap other{{Facade::kMainToolbarIsHidden, qint64(1)}};
    writePlist(
        kPreferences,
        QVariantMap{{kThisInstallation, QStringLiteral("garbage")}, {kOtherInstallation, other}});
    std::optional<bool> hidden = true;
    ASSERT_TRUE(preferences().mainToolbarIsHidden(&hidden, nullptr));
    // Seeded with true, so the empty optional shows that the text "garbage" was read as a
    // dictionary without entries.
    EXPECT_EQ(hidden, std::nullopt);
    EXPECT_TRUE(m_log.contains(u"Warning: Invalid inner dictionary for " + kThisInstallation));

    ASSERT_TRUE(preferences().setMainToolbarUsesSmallSize(true, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    // The new entry holds this one key and nothing left from the text it replaces.
    EXPECT_EQ(innerDictionaryOf(kThisInstallation),
              (QVariantMap{{Facade::kMainToolbarUsesSmallSize, qint64(1)}}));
    EXPECT_EQ(innerDictionaryOf(kOtherInstallation), other);
}

TEST_F(LibraryPreferencesFileFacadeTest, TheWindowFrameIsStoredAsRectangleText)
{
    ASSERT_TRUE(preferences().setMainWindowFrame(QRectF(12, 34.5, 801, 482), nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    // The text gives the origin first and then the size. Whole numbers carry no decimals, so 12
    // stays "12" while 34.5 keeps its fraction.
    EXPECT_EQ(innerDictionaryOf(kThisInstallation).value(Facade::kMainWindowFrame),
              QVariant(QStringLiteral("{{12, 34.5}, {801, 482}}")));
    std::optional<QRectF> frame;
    ASSERT_TRUE(preferences().mainWindowFrame(&frame, nullptr));
    EXPECT_EQ(frame, QRectF(12, 34.5, 801, 482));
}

// A frame the window cannot use must not keep the library from opening: it reads as absent, and
// the window gets the default frame.
TEST_F(LibraryPreferencesFileFacadeTest, AnUnusableWindowFrameReadsAsAbsent)
{
    struct Case
    {
        const char *name;
        QVariant stored;
    };
    // Text that parses is not enough: both sides must be greater than zero, and size and position
    // must stay within what a window can have. The last case holds the very text of a good frame,
    // but as bytes, and is refused for its type.
    const Case cases[] = {
        {"not a rectangle", QStringLiteral("wide and tall")},
        {"empty text", QString()},
        {"zero width", QStringLiteral("{{10, 10}, {0, 300}}")},
        {"zero height", QStringLiteral("{{10, 10}, {300, 0}}")},
        {"negative size", QStringLiteral("{{10, 10}, {-300, 200}}")},
        {"too wide for a window", QStringLiteral("{{0, 0}, {1e10, 200}}")},
        {"too far off", QStringLiteral("{{-1e300, 0}, {300, 200}}")},
        {"a number", 801.0},
        {"a dictionary", QVariantMap{{QStringLiteral("width"), qint64(801)}}},
        {"data", QByteArray("{{0, 0}, {801, 482}}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeThisInstallation({{Facade::kMainWindowFrame, c.stored}});
        const QByteArray before = readBytes(filePath(kPreferences));
        m_log.clear();
        // Seeded with a real rectangle, so that the empty optional must come from the call.
        std::optional<QRectF> frame = QRectF(1, 1, 1, 1);
        ASSERT_TRUE(preferences().mainWindowFrame(&frame, nullptr));
        EXPECT_EQ(frame, std::nullopt);
        EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Invalid window frame read.")));
        // Reading only passes over the bad frame; it does not remove it from the file.
        EXPECT_EQ(readBytes(filePath(kPreferences)), before);
    }
}

TEST_F(LibraryPreferencesFileFacadeTest, ToolbarAndRightPaneValues)
{
    ASSERT_TRUE(preferences().setMainToolbarUsesSmallSize(false, nullptr));
    ASSERT_TRUE(preferences().setRightPaneBottomViewIsCollapsed(true, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    // The two flags are expected in different forms, the toolbar's as the integer 0 and the pane's
    // as a boolean.
    EXPECT_EQ(innerDictionaryOf(kThisInstallation),
              (QVariantMap{{Facade::kMainToolbarUsesSmallSize, qint64(0)},
                           {Facade::kRightPaneBottomViewIsCollapsed, true}}));

    struct Case
    {
        const char *name;
        QVariant stored;
        std::optional<bool> flag;
        std::optional<quint64> displayMode;
    };
    // One stored value is read under two rules. A flag takes any number or boolean and is true
    // when it is not zero, so 1.5 and -2 both give true. The display mode needs a whole number
    // that is not negative, so it refuses those two and the boolean as well, but accepts 0.0 as 0.
    // Text and arrays are refused by both, even the text "1".
    const Case cases[] = {
        {"integer 1", qint64(1), true, 1},
        {"integer 0", qint64(0), false, 0},
        {"integer 3", qint64(3), true, 3},
        {"boolean", true, true, std::nullopt},
        {"integral real", 0.0, false, 0},
        {"fraction", 1.5, true, std::nullopt},
        {"negative", qint64(-2), true, std::nullopt},
        {"string", QStringLiteral("1"), std::nullopt, std::nullopt},
        {"array", QVariantList(), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeThisInstallation({{Facade::kMainToolbarIsHidden, c.stored},
                               {Facade::kMainToolbarDisplayMode, c.stored},
                               {Facade::kRightPaneBottomViewIsCollapsed, c.stored}});
        m_log.clear();
        std::optional<bool> hidden;
        std::optional<bool> collapsed;
        std::optional<quint64> mode;
        ASSERT_TRUE(preferences().mainToolbarIsHidden(&hidden, nullptr));
        ASSERT_TRUE(preferences().rightPaneBottomViewIsCollapsed(&collapsed, nullptr));
        ASSERT_TRUE(preferences().mainToolbarDisplayMode(&mode, nullptr));
        EXPECT_EQ(hidden, c.flag);
        EXPECT_EQ(collapsed, c.flag);
        EXPECT_EQ(mode, c.displayMode);
        // The message names the key, so only a refused display mode counts here, not a flag
        // refused in the same case.
        EXPECT_EQ(m_log.contains(u"Warning: Invalid value of " + Facade::kMainToolbarDisplayMode),
                  !c.displayMode.has_value());
    }
}

TEST_F(LibraryPreferencesFileFacadeTest, AWriteAfterTheLibraryMovedLandsAtItsNewPlace)
{
    ASSERT_TRUE(preferences().setMainToolbarIsHidden(false, nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    const QString moved = rootPath(QStringLiteral("Renamed.tqlib"));
    // Renamed behind the facade's back, after one write has already gone to the old place.
    ASSERT_TRUE(QDir().rename(libraryFolder(), moved));

    ASSERT_TRUE(preferences().setMainWindowFrame(QRectF(0, 0, 500, 400), nullptr));
    ASSERT_TRUE(preferences().waitForWrites());
    // The old path must not come back into being through the second write.
    EXPECT_FALSE(QFile::exists(filePath(kPreferences)));
    // The flag set before the rename stands beside the frame set after it, so the write kept the
    // earlier value.
    EXPECT_EQ(platform::PropertyList::readFile(moved + u'/' + kPreferences)
                  .toMap()
                  .value(kThisInstallation)
                  .toMap(),
              (QVariantMap{{Facade::kMainToolbarIsHidden, qint64(0)},
                           {Facade::kMainWindowFrame, QStringLiteral("{{0, 0}, {500, 400}}")}}));
}

// A window controller that finds its library folder the way the program's does: through the
// folder tracker, which follows the folder while it is renamed or moved.
class TrackingLibraryWindowController final
    : public QObject
    , public TVKLibraryWindowControllerInterface
{
public:
    explicit TrackingLibraryWindowController(const QString &folder)
        : tracker(TVKFileOrFolderTracker::initWithUrl(folder, nullptr))
    {
    }
    // Asks the tracker anew on each call and so gives the folder's present place. Without a
    // tracker, or when it reports no folder, the result is empty rather than a path made of the
    // file name alone.
    QString urlForFile(const QString &fileName, platform::Error *error) override
    {
        const QString folder
            = tracker ? tracker->currentUrlAfterUpdatingWithError(error) : QString();
        return folder.isEmpty() ? QString() : folder + u'/' + fileName;
    }
    // Open to the test, which waits on it until a rename has been noticed.
    std::unique_ptr<TVKFileOrFolderTracker> tracker;
};

TEST_F(LibraryPreferencesFileFacadeTest, WritesFollowTheTrackedFolderThroughARenameAndAMove)
{
    TrackingLibraryWindowController controller(libraryFolder());
    ASSERT_NE(controller.tracker, nullptr);
    Facade facade(&controller, kThisInstallation);
    ASSERT_TRUE(facade.setMainToolbarIsHidden(true, nullptr));
    ASSERT_TRUE(facade.waitForWrites());

    const QString renamed = rootPath(QStringLiteral("Renamed.tqlib"));
    ASSERT_TRUE(QDir().rename(libraryFolder(), renamed));
    // The tracker learns of a rename some time after it happened. Waiting here makes sure that it
    // has followed the first step before the folder moves again.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return controller.tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil() == renamed;
    }));
    QDir().mkpath(rootPath(QStringLiteral("Elsewhere")));
    const QString moved = rootPath(QStringLiteral("Elsewhere/Renamed.tqlib"));
    // The first step changed only the name within the same parent; this one takes the folder to
    // another parent.
    ASSERT_TRUE(QDir().rename(renamed, moved));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return controller.tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil() == moved;
    }));

    ASSERT_TRUE(facade.setMainWindowFrame(QRectF(0, 0, 500, 400), nullptr));
    ASSERT_TRUE(facade.waitForWrites());
    // This is the place between the two steps: a write that used an address from before the move
    // would have aimed here.
    EXPECT_FALSE(QFile::exists(renamed + u'/' + kPreferences));
    EXPECT_EQ(platform::PropertyList::readFile(moved + u'/' + kPreferences)
                  .toMap()
                  .value(kThisInstallation)
                  .toMap(),
              (QVariantMap{{Facade::kMainToolbarIsHidden, qint64(1)},
                           {Facade::kMainWindowFrame, QStringLiteral("{{0, 0}, {500, 400}}")}}));
    // Takes the tracker out of the file presenters before the controller that owns it goes out of
    // scope.
    controller.tracker->removeFromFilePresenters();
}

} // namespace
