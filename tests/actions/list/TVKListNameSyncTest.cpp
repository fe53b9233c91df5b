/*
 * Checks the syncing of item names and file names in both directions, first through the free
 * functions that build texts and target names, then through the list actions working on a
 * temporary tree. The fixture tests follow one path: select items, script the alert answers, call
 * the action, then compare the files on disk, the items' resolved fields, the recorded alerts and
 * the runs the context saw. Two tests call the batch operation directly with a tally, so that they
 * can look at a failing slice before and after its changes are applied. Refused bookmarks, file
 * system hooks and the enforced sandbox are process-wide switches, which the fixture turns back
 * after each test.
 */
#include "ListActionTestSupport.h"

#include "actions/list/TVKInnerLibraryNameSync.h"
#include "actions/list/TVKInnerLibrarySyncOpenPanelDelegate.h"
#include "platform/Bookmark.h"
#include "platform/Sandbox.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/WidgetAlertPresenter.h"
#include "services/TVKAppLevelSandboxPathsHelper.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"

#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace listactiontest;
namespace NameSync = TVKInnerLibraryNameSync;

namespace {

// Builds an item that has a name but no file behind it, which is enough for the alert texts. Every
// item gets id 1, so these items must not be put together in anything keyed by id.
std::shared_ptr<TVKItem> named(const QString &name)
{
    return std::make_shared<TVKItem>(1, name, QDateTime(), true, std::nullopt, QVariantMap());
}

TEST(TVKInnerLibraryNameSync, AlertTexts)
{
    // At 120 characters the name is past the limit of 100 that the warning mentions, and it has no
    // unsafe character, so it sets off the truncation warning alone.
    const QString longName(120, u'x');
    struct Case
    {
        const char *name;
        QStringList names;
        QString message;
        QString informative;
    };
    // The number of items chooses between singular and plural, while the names choose the warning.
    // One offending name among several is enough, and the last case shows that two different items
    // can each contribute one half of a joined warning.
    const Case cases[] = {
        {"plain, one",
         {u"Report"_s},
         u"Sync name to file name?"_s,
         u"This operation cannot be undone."_s},
        {"too long, one",
         {longName},
         u"Sync name to file name?"_s,
         u"Warning: The file name will be truncated at 100 characters.\n\nThis operation cannot "
         u"be undone."_s},
        {"unsafe, several",
         {u"a"_s, u"Report: Q1"_s},
         u"Sync names to file names?"_s,
         u"Warning: The file names will not include any of the characters /\\?%*:|\"<>\n\nThis "
         u"operation cannot be undone."_s},
        {"both, over two items",
         {longName, u"a/b"_s},
         u"Sync names to file names?"_s,
         u"Warning: The file names will be truncated at 100 characters, and will not include "
         u"any of the characters /\\?%*:|\"<>\n\nThis operation cannot be undone."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TVKItem>> items;
        for (const QString &name : c.names) {
            items.push_back(named(name));
        }
        const NameSync::AlertTexts texts = NameSync::syncAlertTexts(items);
        EXPECT_EQ(texts.messageText, c.message);
        EXPECT_EQ(texts.informativeText, c.informative);
    }
    // A picture of the warning at its longest.
    platform::Alert alert;
    const NameSync::AlertTexts texts = NameSync::syncAlertTexts({named(longName), named(u"a/b"_s)});
    alert.messageText = texts.messageText;
    alert.informativeText = texts.informativeText;
    alert.buttonTitles = {u"Cancel"_s, u"Sync"_s};
    // The box is made without a parent, so the unique_ptr is its sole owner.
    std::unique_ptr<QMessageBox> box(
        platform::widgets::WidgetAlertPresenter::makeMessageBox(alert, nullptr));
    // The box is never shown, so it has to be given its size here before grab() renders it.
    box->adjustSize();
    // The test checks that the picture could be written, not what it looks like; that is left to
    // whoever opens the file.
    EXPECT_TRUE(box->grab().save(testsupport::outputFolder() + u"/sync-alert.png"_s));
}

TEST(TVKInnerLibraryNameSync, CommonParentFolder)
{
    struct Case
    {
        QStringList folders;
        QString common;
    };
    // Folders are compared by whole path components, not by characters: "/a/Docs" and "/a/Docs2"
    // share the text "/a/Docs" but have only "/a" in common. A single folder is its own common
    // parent, a folder and its descendant give the folder, a trailing slash is dropped, and a
    // relative path gives no folder at all.
    const Case cases[] = {
        {{u"/a/Docs"_s, u"/a/Docs2"_s}, u"/a"_s},
        {{u"/A/x"_s, u"/B/y"_s}, u"/"_s},
        {{u"/a/b/c"_s}, u"/a/b/c"_s},
        {{u"/a/b/c"_s, u"/a/b/c/d"_s, u"/a/b/e"_s}, u"/a/b"_s},
        {{u"/a/b/"_s, u"/a/b"_s}, u"/a/b"_s},
        {{u"relative"_s}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.folders.join(u", ")));
        EXPECT_EQ(NameSync::commonParentFolder(c.folders), c.common);
    }
}

TEST(TVKInnerLibraryNameSync, TargetFileNames)
{
    // The extension's length is counted in bytes, and 60 ASCII letters make 60 bytes. With its dot
    // it takes 61 of those allowed for the whole file name.
    const QString ext60(60, u'e');
    const QString long200(200, u'n');
    struct Case
    {
        const char *name;
        QString itemName;
        QString extension;
        QString target; // null: not renamed
    };
    // Two limits apply, 100 characters and then a number of bytes. With the 60-byte extension, 100
    // letters "n" fit, but "é" takes two bytes in UTF-8, so 173 bytes hold 86 of them (172 bytes)
    // and the odd byte stays unused rather than splitting a character. An extension of 240 bytes
    // needs 240 + 1 + 21 = 262 bytes before the name has any, so even "a" gives no target. Unsafe
    // characters are taken out, not replaced, and leading dots are stripped after that:
    // "../escape" loses its slash first and its dots next.
    const Case cases[] = {
        {"unsafe characters go", u"Report: Q1"_s, u"pdf"_s, u"Report Q1.pdf"_s},
        {"cut at 100 characters", QString(120, u'x'), u"pdf"_s, QString(100, u'x') + u".pdf"_s},
        {"no extension, no dot", u"Notes"_s, QString(), u"Notes"_s},
        {"only unsafe characters", u"???"_s, u"pdf"_s, QString()},
        {"only dots and blanks", u" . .. "_s, u"pdf"_s, QString()},
        {"dots left after unsafe ones", u"?.?"_s, QString(), QString()},
        // A leading dot hides a file; dots inside the name stay.
        {"leading dots once a slash goes", u"../escape"_s, u"txt"_s, u"escape.txt"_s},
        {"a leading dot", u".profile"_s, QString(), u"profile"_s},
        {"inner dots stay", u"v1.2 notes"_s, u"txt"_s, u"v1.2 notes.txt"_s},
        // 255 bytes less a suffix (21) and ".eee…" (61) leave 173 bytes of name.
        {"a 60-byte extension", long200, ext60, QString(100, u'n') + u'.' + ext60},
        {"multi-byte name under a long extension", QString(100, QChar(0x00E9)), ext60,
         QString(86, QChar(0x00E9)) + u'.' + ext60},
        {"an extension leaving no room", u"a"_s, QString(240, u'e'), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = NameSync::targetFileName(c.itemName, c.extension);
        EXPECT_EQ(target, c.target);
        // QString compares a null string equal to an empty one, so the check above cannot tell
        // them apart. Null is what stands for "do not rename", hence the separate check.
        EXPECT_EQ(target.isNull(), c.target.isNull());
        if (!target.isNull()) {
            // The target must leave kSuffixBytes free, because a name that is already taken gets a
            // suffix, as "Taken 2.txt" does further down. For the "é" case this is 172 + 61 + 21 =
            // 254 bytes.
            EXPECT_LE(target.toUtf8().size() + NameSync::kSuffixBytes,
                      NameSync::kMaximumFileNameBytes);
        }
    }
    // Only the last extension is cut off, so the inner dot of "notes.final.txt" stays in the name;
    // a file name without a dot is taken whole.
    EXPECT_EQ(NameSync::nameFromFileName(u"notes.final.txt"_s), u"notes.final"_s);
    EXPECT_EQ(NameSync::nameFromFileName(u"README"_s), u"README"_s);
}

TEST(TVKInnerLibrarySyncOpenPanelDelegate, OnlyTheCommonFolder)
{
    TVKInnerLibrarySyncOpenPanelDelegate delegate;
    delegate.setOnlyAllowedPath(u"/home/u/Docs/"_s);
    // Paths are compared after normalizing, so a trailing slash or a "." component makes no
    // difference. The match is exact: the parent, a folder inside and a sibling that merely starts
    // with the same text are all refused.
    for (const auto &[path, allowed] :
         std::initializer_list<std::pair<QString, bool>>{{u"/home/u/Docs"_s, true},
                                                         {u"/home/u/./Docs/"_s, true},
                                                         {u"/home/u/Docs/inner"_s, false},
                                                         {u"/home/u"_s, false},
                                                         {u"/home/u/Docs2"_s, false}}) {
        SCOPED_TRACE(qPrintable(path));
        EXPECT_EQ(delegate.shouldEnableUrl(path), allowed);
        platform::Error error;
        EXPECT_EQ(delegate.validateUrl(path, &error), allowed);
        // A refusal leaves the error without a message, so validateUrl() tells the reason by its
        // return value alone.
        EXPECT_TRUE(error.message.isEmpty());
    }
}

class TVKListNameSync : public ListActionFixture
{
protected:
    // These settings outlive a single test, since they belong to the process and not to the
    // fixture. Resetting them here rather than at the end of a test body matters because a failed
    // ASSERT returns from the body early, while TearDown() still runs.
    void TearDown() override
    {
        platform::Bookmark::setCreationRefusedForTesting(false);
        platform::FileSystem::setTestHooks({});
        platform::Sandbox::setEnforcedForTesting(false);
        TVKAppLevelSandboxPathsHelper::sharedInstance()->removeAllPathsForTesting();
    }

    // Answers must be scripted before the action is called. The alerts are recorded in the order
    // they were shown, and shownAsSheet has the same indexes as alerts.
    testsupport::RecordingAlertPresenter m_alerts;
};

// Renaming over a temporary tree: a name made safe, a name taken by another file, a name that
// gives nothing, a file already named after its item and a file that is gone.
TEST_F(TVKListNameSync, RenamesFilesAfterNamesAndTellsWhatItCouldNotRename)
{
    const auto report = itemForFile(1, u"Report: Q1"_s, u"Docs/old.pdf"_s);
    const auto taken = itemForFile(2, u"Taken"_s, u"Docs/x.txt"_s);
    // This file belongs to no item, so the sync has to leave it alone and find another name for
    // item 2.
    makeFile(u"Docs/Taken.txt"_s, "someone else's");
    const auto nothing = itemForFile(3, u"???"_s, u"Docs/keep.pdf"_s);
    const auto same = itemForFile(4, u"same"_s, u"Docs/same.txt"_s);
    const auto gone = itemForFile(5, u"Gone"_s, u"Docs/gone.txt"_s);
    // The file goes away after its item was made, so the item still takes it to exist. It
    // therefore enters the run and fails at the move, unlike an item already marked as missing.
    ASSERT_TRUE(QFile::remove(path(u"Docs/gone.txt"_s)));
    m_context.selected = {report, taken, nothing, same, gone};
    const auto actions = makeActions();

    // The second button is "Sync" because the titles are given in the order "Cancel", "Sync".
    m_alerts.answers = {platform::AlertSecondButtonReturn}; // "Sync"
    actions->syncNameToFileName();

    ASSERT_GE(m_alerts.alerts.size(), 1u);
    EXPECT_EQ(m_alerts.alerts[0].messageText, u"Sync names to file names?"_s);
    EXPECT_EQ(m_alerts.alerts[0].buttonTitles, (QStringList{u"Cancel"_s, u"Sync"_s}));
    EXPECT_TRUE(m_alerts.shownAsSheet[0]);
    EXPECT_EQ(m_context.attributeRefreshes, 1);
    ASSERT_EQ(m_context.runs.size(), 1u);
    EXPECT_EQ(m_context.runs[0].batchSize, 50u);
    EXPECT_EQ(m_context.runs[0].sheetThreshold, 100u);
    EXPECT_EQ(m_context.runs[0].title, u"Syncing name to file name…"_s);

    EXPECT_TRUE(QFile::exists(path(u"Docs/Report Q1.pdf"_s)));
    EXPECT_EQ(report->lastResolvedFileName(), u"Report Q1.pdf"_s);
    EXPECT_EQ(report->name(), u"Report: Q1"_s) << "the item keeps its own name";
    // "Taken.txt" is in use, so the file becomes "Taken 2.txt" and the other file keeps its
    // contents.
    EXPECT_EQ(taken->lastResolvedFileName(), u"Taken 2.txt"_s);
    EXPECT_EQ(contentsOf(path(u"Docs/Taken.txt"_s)), "someone else's");
    EXPECT_TRUE(QFile::exists(path(u"Docs/keep.pdf"_s))) << "\"???\" renames nothing";
    EXPECT_FALSE(QFile::exists(path(u"Docs/Untitled.pdf"_s)));
    EXPECT_EQ(same->lastResolvedFileName(), u"same.txt"_s);
    // Just the two files that were renamed get a bookmark stored. Item 4 already had the right
    // name, and items 3 and 5 were not moved.
    EXPECT_EQ(bookmarkedItemIds(), (QStringList{u"1"_s, u"2"_s}));

    // The failed move and the unusable name are told after the run, in one sheet that names
    // the files and says why each kept its name.
    ASSERT_EQ(m_alerts.alerts.size(), 2u);
    // The count is one unusable name plus one failed move. The file that already matched its item
    // is not counted, as it had nothing to change. The lines below follow the order of the
    // selection.
    EXPECT_EQ(m_alerts.alerts[1].messageText, u"2 files kept their names"_s);
    EXPECT_EQ(m_alerts.alerts[1].informativeText,
              path(u"Docs/keep.pdf"_s)
                  + u": Its item's name \u201C???\u201D gives no file name.\n"_s
                  + path(u"Docs/gone.txt"_s) + u": The file no longer exists."_s);
    EXPECT_TRUE(m_alerts.shownAsSheet[1]);
    EXPECT_TRUE(m_log.contains(u"WARNING: File move failed. From '"_s + path(u"Docs/gone.txt"_s)));
    EXPECT_EQ(m_context.viewRefreshes, 1);
}

TEST_F(TVKListNameSync, CancelChangesNothing)
{
    const auto report = itemForFile(1, u"Report"_s, u"Docs/old.pdf"_s);
    m_context.selected = {report};
    const auto actions = makeActions();
    m_alerts.answers = {platform::AlertFirstButtonReturn};
    actions->syncNameToFileName();
    EXPECT_EQ(m_alerts.alerts[0].messageText, u"Sync name to file name?"_s);
    // No attributes are refreshed before the user agrees, so a cancelled sync does no work beyond
    // asking.
    EXPECT_EQ(m_context.attributeRefreshes, 0);
    EXPECT_TRUE(m_context.runs.empty());
    EXPECT_TRUE(QFile::exists(path(u"Docs/old.pdf"_s)));
}

// A bookmark refused after the move: the file goes back under its old name, the item keeps it,
// the earlier file of the slice keeps its stored bookmark, and the slice fails.
TEST_F(TVKListNameSync, ARefusedBookmarkAfterTheMovePutsTheFileBack)
{
    const auto first = itemForFile(1, u"First"_s, u"Docs/a.txt"_s);
    const auto second = itemForFile(2, u"Second"_s, u"Docs/b.txt"_s);
    // Kept for comparison: a file that is moved and put back must leave its item with the date it
    // had before.
    const QDateTime secondDate = second->lastResolvedFileContentModificationDate();
    auto tally = std::make_shared<NameSync::Tally>();
    // The operation is called without a runner, so the test does the runner's part itself: it
    // passes a slice, gets the changes to the items back as a function in apply, and calls that
    // function, also when the operation has returned false.
    const TVKBatchOperation operation = NameSync::syncBatchBlock(controller(), tally);

    std::function<void()> apply;
    platform::Error error;
    const std::vector<std::shared_ptr<TVKItem>> items{first};
    ASSERT_TRUE(operation(items, &apply, &error));
    apply();
    EXPECT_EQ(first->lastResolvedFileName(), u"First.txt"_s);

    // Refused only from here on, so the first file has its bookmark stored and the second fails
    // between the move and the bookmark.
    platform::Bookmark::setCreationRefusedForTesting(true);
    const std::vector<std::shared_ptr<TVKItem>> slice{second};
    // Cleared so that the check after the call proves the failing slice set it, and does not find
    // the function left by the first slice.
    apply = {};
    EXPECT_FALSE(operation(slice, &apply, &error));
    ASSERT_TRUE(apply) << "the slice's earlier changes still apply";
    apply();
    EXPECT_TRUE(QFile::exists(path(u"Docs/b.txt"_s)));
    EXPECT_FALSE(QFile::exists(path(u"Docs/Second.txt"_s)));
    EXPECT_EQ(second->lastResolvedFileName(), u"b.txt"_s);
    EXPECT_EQ(second->lastResolvedFileContentModificationDate(), secondDate);
    // A failed slice is flagged apart from the count of failures. The file went back under its old
    // name, so nothing is added to failures(); the run still has to know that it stopped.
    EXPECT_TRUE(tally->sliceFailed.load());
    EXPECT_EQ(tally->failures(), 0u);
    EXPECT_EQ(bookmarkedItemIds(), QStringList{u"1"_s});
}

// A bookmark refused after the move, and the old name taken meanwhile by another file: the
// renamed file stays, its item follows it there instead of naming a file that is gone, and the
// run counts it with the failures it tells.
TEST_F(TVKListNameSync, AFileThatCannotGoBackKeepsItsItem)
{
    const auto item = itemForFile(1, u"Renamed"_s, u"Docs/old.txt"_s, "mine");
    const QString original = path(u"Docs/old.txt"_s);
    // Moves copy and then rename, so that the old name can be taken before the way back ends.
    int moves = 0;
    platform::FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    hooks.beforeRenamingMovedCopy = [&](const QString &) {
        // The first move is the renaming and the second is the way back. On the second, another
        // file takes the old name just before the moved copy would receive it, so the way back
        // fails and the renamed file has to stay.
        if (++moves == 2) {
            makeFile(u"Docs/old.txt"_s, "someone else's");
        }
    };
    platform::FileSystem::setTestHooks(hooks);
    platform::Bookmark::setCreationRefusedForTesting(true);
    auto tally = std::make_shared<NameSync::Tally>();
    std::function<void()> apply;
    platform::Error error;
    const std::vector<std::shared_ptr<TVKItem>> slice{item};
    EXPECT_FALSE(NameSync::syncBatchBlock(controller(), tally)(slice, &apply, &error));
    // Guards the setup: with fewer than two moves the hook would not have taken the old name, and
    // the checks below would prove nothing.
    ASSERT_EQ(moves, 2);
    ASSERT_TRUE(apply);
    apply();

    EXPECT_EQ(contentsOf(path(u"Docs/Renamed.txt"_s)), "mine");
    EXPECT_EQ(contentsOf(original), "someone else's");
    EXPECT_EQ(item->lastResolvedFileName(), u"Renamed.txt"_s);
    // The resolved path is the folder without the file name, which is held separately.
    EXPECT_EQ(item->lastResolvedFilePath(), path(u"Docs"_s));
    // Four bytes is the length of "mine". The size is that of the item's own file, not of the
    // other one now under the old name.
    EXPECT_EQ(item->lastResolvedFileSize(), std::optional<qint64>(4));
    EXPECT_TRUE(item->lastResolvedExistenceStatus());
    EXPECT_EQ(tally->notMovedBack.load(), 1u);
    // Unlike a file that was put back, one that could not go back counts as a failure, so the
    // total is 1 here where it was 0 in the test before.
    EXPECT_EQ(tally->failures(), 1u);
    EXPECT_TRUE(tally->sliceFailed.load());
    EXPECT_FALSE(bookmarkedItemIds().contains(u"1"_s)) << "no bookmark could be had";
}

// A renamed file that cannot be read again ends the run there: it goes back under its old name,
// the files after it are not renamed, and the one sheet after the run says so.
TEST_F(TVKListNameSync, AFailedSliceEndsTheRunAndIsToldInTheSameSheet)
{
    const auto first = itemForFile(1, u"First"_s, u"Docs/a.txt"_s);
    const auto second = itemForFile(2, u"Second"_s, u"Docs/b.txt"_s);
    const auto third = itemForFile(3, u"Third"_s, u"Docs/c.txt"_s);
    m_context.selected = {first, second, third};
    const auto actions = makeActions();
    // Set after the items are made and left on for the whole run, so the first file already fails.
    // With a batch size of 50 the three files share one slice, and the other two are not reached.
    platform::Bookmark::setCreationRefusedForTesting(true);
    m_alerts.answers = {platform::AlertSecondButtonReturn};
    actions->syncNameToFileName();

    EXPECT_TRUE(QFile::exists(path(u"Docs/a.txt"_s)));
    EXPECT_TRUE(QFile::exists(path(u"Docs/b.txt"_s)));
    EXPECT_TRUE(QFile::exists(path(u"Docs/c.txt"_s)));
    EXPECT_EQ(m_context.failedRuns, 0) << "the runner is never told of the failure";
    ASSERT_EQ(m_alerts.alerts.size(), 2u);
    // One file put back and two not reached make three. The text names the first with its reason
    // and gives the others as a number.
    EXPECT_EQ(m_alerts.alerts[1].messageText, u"3 files kept their names"_s);
    EXPECT_EQ(m_alerts.alerts[1].informativeText,
              path(u"Docs/a.txt"_s)
                  + u": Tamsel could not read it under its new name, so it was put back under its "
                    u"old one. The file cannot be read.\n\nThe sync stopped there: 2 more files "
                    u"were not renamed."_s);
    EXPECT_FALSE(m_alerts.alerts[1].messageText == AlertCustom::genericMessageText());
}

// What the sheet says of renamed files whose new names the library could not record, and how it
// names many files.
TEST(TVKInnerLibraryNameSync, KeptNamesTexts)
{
    NameSync::Tally nothing;
    // A tally with nothing to tell gives no texts at all, so an uneventful run needs no second
    // sheet.
    EXPECT_FALSE(NameSync::keptNamesTexts(nothing, u"Books"_s));

    NameSync::Tally full;
    // Here the files did get their new names and only the library's records are behind. That calls
    // for another heading than "kept their names", and the count passed in, 3, reappears in the
    // text.
    full.setStoringFailure(
        ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseFull), 3);
    const auto fullTexts = NameSync::keptNamesTexts(full, u"Books"_s);
    ASSERT_TRUE(fullTexts);
    EXPECT_EQ(fullTexts->messageText, u"Some renamed files could not be recorded"_s);
    EXPECT_EQ(fullTexts->informativeText,
              u"The new names of 3 renamed files could not be recorded in the library "
              u"\u201CBooks\u201D. The disk is full. Tamsel looks for them by their old records "
              u"until they are recorded again."_s);

    NameSync::Tally many;
    // Twenty files are named and the rest are counted. With i from 0 to 22 the last one listed is
    // 19.txt, 20.txt is left out, and 23 - 20 gives "and 3 more".
    for (int i = 0; i < 23; ++i) {
        many.failedMoves.fetch_add(1);
        many.add(u"/d/%1.txt"_s.arg(i), u"The file no longer exists."_s);
    }
    const auto manyTexts = NameSync::keptNamesTexts(many, u"Books"_s);
    ASSERT_TRUE(manyTexts);
    EXPECT_EQ(manyTexts->messageText, u"23 files kept their names"_s);
    EXPECT_TRUE(manyTexts->informativeText.contains(u"/d/19.txt: The file no longer exists.\n"_s));
    EXPECT_FALSE(manyTexts->informativeText.contains(u"/d/20.txt"_s));
    EXPECT_TRUE(manyTexts->informativeText.endsWith(u"\nand 3 more"_s));
}

// With the sandbox enforced the folder must be granted: only the common folder can be chosen,
// and cancelling the panel renames nothing.
TEST_F(TVKListNameSync, PermissionPanelWhenTheSandboxIsEnforced)
{
    platform::Sandbox::setEnforcedForTesting(true);
    // The two files lie in different folders, so the folder to ask for is "Docs", which is neither
    // file's own folder.
    const auto a = itemForFile(1, u"A"_s, u"Docs/x/a.txt"_s);
    const auto b = itemForFile(2, u"B"_s, u"Docs/y/b.txt"_s);
    m_context.selected = {a, b};
    const auto actions = makeActions();
    // One answer for each alert, in order: "Sync" to the question, then the first button of the
    // permission alert, which leads to the panel.
    m_alerts.answers = {platform::AlertSecondButtonReturn, platform::AlertFirstButtonReturn};
    actions->syncNameToFileName();

    ASSERT_EQ(m_alerts.alerts.size(), 2u);
    EXPECT_EQ(m_alerts.alerts[1].messageText, u"Permission required"_s);
    EXPECT_EQ(m_alerts.alerts[1].informativeText,
              u"To sync names to file names, you must now give Tamsel access to a common parent "
              u"folder of the files."_s);
    // The action returns while the panel is still open, so the run has not begun yet and the test
    // plays the user on the dialog.
    platform::widgets::OpenPanel *panel = actions->openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(actions->innerLibrarySyncOpenPanelDelegate(), nullptr);
    EXPECT_EQ(actions->innerLibrarySyncOpenPanelDelegate()->onlyAllowedPath(), path(u"Docs"_s));
    EXPECT_TRUE(panel->isEnabledPath(path(u"Docs"_s)));
    EXPECT_FALSE(panel->isEnabledPath(path(u"Docs/x"_s)));
    panel->dialog()->reject();
    // The panel goes away some time after the dialog is rejected, so the test has to wait for it.
    // The delegate must be gone with it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return actions->openPanel() == nullptr; }));
    EXPECT_EQ(actions->innerLibrarySyncOpenPanelDelegate(), nullptr);
    EXPECT_TRUE(m_context.runs.empty());
    EXPECT_TRUE(QFile::exists(path(u"Docs/x/a.txt"_s)));

    // Granted, the run goes on, and the folder stays granted for the rest of the run.
    m_alerts.answers = {platform::AlertSecondButtonReturn, platform::AlertFirstButtonReturn};
    actions->syncNameToFileName();
    // Fetched again because the panel of the first attempt no longer exists.
    panel = actions->openPanel();
    ASSERT_NE(panel, nullptr);
    panel->dialog()->selectFile(path(u"Docs"_s));
    // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's version through the cast.
    static_cast<QDialog *>(panel->dialog())->accept();
    // One run in all, as the cancelled attempt started none.
    ASSERT_EQ(m_context.runs.size(), 1u);
    EXPECT_TRUE(QFile::exists(path(u"Docs/x/A.txt"_s)));
    // Access was given to "Docs" and is checked on "Docs/y", so a grant covers the folders below
    // the chosen one.
    EXPECT_TRUE(TVKAppLevelSandboxPathsHelper::sharedInstance()->weHaveSandboxAccessToPath(
        path(u"Docs/y"_s)));
}

TEST_F(TVKListNameSync, MissingFilesAskForNothing)
{
    const auto gone = itemForFile(1, u"Gone"_s, u"Docs/gone.txt"_s);
    // The item's recorded status is enough to leave it out. With no file left to rename there is
    // no run and no second sheet, but the view is still refreshed once.
    gone->setLastResolvedExistenceStatus(false);
    m_context.selected = {gone};
    const auto actions = makeActions();
    m_alerts.answers = {platform::AlertSecondButtonReturn};
    actions->syncNameToFileName();
    EXPECT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_TRUE(m_context.runs.empty());
    EXPECT_EQ(m_context.viewRefreshes, 1);
}

// File name to name: one undo step over the found items; a missing file keeps its item's name.
TEST_F(TVKListNameSync, FileNameToNameIsOneUndoStep)
{
    using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
    std::vector<std::shared_ptr<TVKItem>> written{
        itemForFile(1, u"Old"_s, u"Docs/notes.final.txt"_s),
        itemForFile(2, u"Other"_s, u"Docs/report.pdf"_s),
        itemForFile(3, u"Kept"_s, u"Docs/missing.pdf"_s)};
    // Marked before the items are written, so that the loaded copy carries the status too; it is
    // what keeps the name "Kept" from being replaced.
    written[2]->setLastResolvedExistenceStatus(false);
    {
        // The items are written and the file closed before the helper below loads them, so the
        // test works on items read back from the library.
        ItemsFile file(controller());
        ASSERT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings({}, {}, nullptr));
        ASSERT_TRUE(file.replaceItems(written, nullptr));
        ASSERT_TRUE(file.closeAfterReplacingItems());
    }
    TVKInnerLibraryItemsHelper items(controller());
    platform::Error error;
    ASSERT_TRUE(items.loadAllItemsFromDiskWithProgressBlock({}, nullptr, &error));
    for (const quint64 id : {1, 2, 3}) {
        // The selection holds the loaded objects, not those in written, since the loaded ones are
        // what the action changes. Adding ids 1, 2, 3 in order makes index 0 to 2 match them
        // below.
        m_context.selected.push_back(items.allItemsDictionary().value(id));
    }
    const auto actions = makeActions(&items);
    actions->syncFileNameToName();

    // One setter call carries both new names, which is why a single undo brings both old names
    // back.
    EXPECT_EQ(m_library->nameSetterCalls, 1);
    EXPECT_EQ(m_context.selected[0]->name(), u"notes.final"_s);
    EXPECT_EQ(m_context.selected[1]->name(), u"report"_s);
    EXPECT_EQ(m_context.selected[2]->name(), u"Kept"_s);
    EXPECT_EQ(m_context.viewRefreshes, 1);
    ASSERT_TRUE(m_undo.canUndo());
    m_undo.undo();
    EXPECT_EQ(m_context.selected[0]->name(), u"Old"_s);
    EXPECT_EQ(m_context.selected[1]->name(), u"Other"_s);
}

} // namespace
