#include "FolderAccessFixture.h"

#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "services/TVKAppLevelSandboxPathsHelper.h"

#include <QGuiApplication>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using folderaccessfixture::entryFor;
using folderaccessfixture::setStoredValue;
using folderaccessfixture::storedValue;

class TVKAppLevelFolderAccessStore : public folderaccessfixture::FolderAccessTest
{
};

// A grant reaches everything below it by whole components; a sibling whose name merely starts
// with the grant's is outside, as are the grant's parent and paths that only seem to lie inside.
TEST_F(TVKAppLevelFolderAccessStore, AGrantCoversItselfAndWhatLiesBelowItByWholeComponents)
{
    const QString granted = folder(u"Projects"_s);
    folder(u"Projects2"_s);
    ASSERT_TRUE(store()->addUrl(granted));

    struct Case
    {
        QString path;
        bool access;
    };
    const Case cases[] = {
        {granted, true},
        {granted + u'/', true},
        {granted + u"/a/b/c/deep file.txt", true},
        {granted + u"/./notes", true},
        {m_root + u"/Projects2", false},
        {m_root + u"/Projects2/inside", false},
        {m_root + u"/Proj", false},
        {m_root, false},
        {granted + u"/../Projects2", false},
        {u"/"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(store()->weHaveSandboxAccessToPath(c.path), c.access);
    }

    // Without enforcement a folder the file system lets the user reach needs no grant.
    platform::Sandbox::setEnforcedForTesting(false);
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(m_root + u"/Projects2"));
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(m_root + u"/Projects2/missing"));
}

TEST_F(TVKAppLevelFolderAccessStore, ANewGrantIsSeenAtTheNextQuestion)
{
    const QString music = folder(u"Music"_s);
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(music + u"/song.flac"));
    EXPECT_FALSE(store()->isRefreshRequired());

    ASSERT_TRUE(store()->addUrl(music));
    EXPECT_TRUE(store()->isRefreshRequired());
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(music + u"/song.flac"));
    EXPECT_EQ(store()->refreshedUrls(), QStringList{music});
    EXPECT_EQ(store()->numberOfStoredUrls(), 1);
    EXPECT_EQ(store()->resolvedPathsOrOldPathsWhereResolutionFailed(), QStringList{music});
}

// The granted set is rebuilt only when marked: after a change through the store, or once the
// application went inactive (the user may have changed folders elsewhere meanwhile). Access
// stays started between two rebuilds and is stopped at the next one.
TEST_F(TVKAppLevelFolderAccessStore, RebuildsOnlyWhenMarkedAndAfterTheApplicationWentInactive)
{
    using platform::Bookmark;
    const QString first = folder(u"First"_s);
    const QString second = folder(u"Second"_s);
    ASSERT_TRUE(store()->addUrl(first));
    const Bookmark::AccessCount before = Bookmark::accessCount(first);

    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(first));
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(first + u"/x"));
    EXPECT_EQ(Bookmark::accessCount(first).starts, before.starts + 1) << "one rebuild";
    EXPECT_EQ(Bookmark::accessCount(first).stops, before.stops);

    // Another writer of the default: unseen until the next rebuild.
    ASSERT_TRUE(folderaccessfixture::defaults()->setObject(
        QVariantList{entryFor(first), entryFor(second)},
        folderaccessfixture::Store::kFolderAccessSecurityScopedBookmarksKey));
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(second));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(store()->isRefreshRequired());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(store()->isRefreshRequired());
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(second));
    EXPECT_EQ(store()->refreshedUrls(), (QStringList{first, second}));
    EXPECT_EQ(Bookmark::accessCount(first).starts, before.starts + 2);
    EXPECT_EQ(Bookmark::accessCount(first).stops, before.stops + 1);
}

// The item loops ask from several threads while the pane adds a grant: every question is
// answered under the lock, the old grant always holds, and the new one holds once it is stored.
TEST_F(TVKAppLevelFolderAccessStore, QuestionsFromParallelLoopsDuringAnAdd)
{
    const QString old = folder(u"Old"_s);
    const QString added = folder(u"Added"_s);
    ASSERT_TRUE(store()->addUrl(old));

    std::atomic<bool> addDone = false;
    std::atomic<bool> addResult = false;
    std::thread adder([&] {
        addResult = store()->addUrl(added);
        addDone = true;
    });
    std::atomic<int> oldRefused = 0;
    std::atomic<int> addedAfterDoneRefused = 0;
    platform::Dispatch::apply(2000, [&](std::size_t index) {
        const bool done = addDone;
        if (!store()->weHaveSandboxAccessToPath(old + u"/file-" + QString::number(index))) {
            ++oldRefused;
        }
        if (done && !store()->weHaveSandboxAccessToPath(added + u"/file")) {
            ++addedAfterDoneRefused;
        }
    });
    adder.join();
    EXPECT_TRUE(addResult);
    EXPECT_EQ(oldRefused, 0);
    EXPECT_EQ(addedAfterDoneRefused, 0);
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(added + u"/file"));
}

// One malformed entry rejects the stored value as a whole, which then grants nothing; writing
// the store's empty list back would drop every other grant, so adding and removing fail and
// the value stays as it was until it is repaired.
TEST_F(TVKAppLevelFolderAccessStore, ARejectedStoredValueIsNeverWrittenOver)
{
    const QString kept = folder(u"Kept"_s);
    const QString picked = folder(u"Picked"_s);
    const QVariantList damaged{entryFor(kept), QVariantList{u"not data"_s, kept}};
    setStoredValue(damaged);

    testsupport::LogCapture log;
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(kept));
    EXPECT_FALSE(store()->addUrl(picked));
    EXPECT_EQ(storedValue(), QVariant(damaged));
    EXPECT_FALSE(store()->removeEntryWithBookmarkData(entryFor(kept).toList().at(0).toByteArray()));
    EXPECT_EQ(storedValue(), QVariant(damaged));
    EXPECT_TRUE(log.contains(u"Invalid array passed in. Gracefully skipping."_s));
    EXPECT_TRUE(log.contains(u"damaged and are kept as they are"_s));
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(picked));
}

// Removal is by the data the pane read, never by position: a list that changed meanwhile loses
// the grant shown and no other one; a grant that is gone already removes nothing.
TEST_F(TVKAppLevelFolderAccessStore, RemovalTakesTheEntryWithTheSameDataWhereverItIsNow)
{
    const QString a = folder(u"A"_s);
    const QString b = folder(u"B"_s);
    const QString c = folder(u"C"_s);
    for (const QString &path : {a, b, a, c}) {
        ASSERT_TRUE(store()->addUrl(path));
    }
    const QList<folderaccessfixture::Store::Entry> shown = store()->storedEntries();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[1].path, b);
    EXPECT_EQ(shown[3].path, c);

    // Under the pane, the first entry goes: B is now at position 0, C at 2.
    QVariantList list = storedValue().toList();
    list.removeFirst();
    setStoredValue(list);

    EXPECT_TRUE(store()->removeEntryWithBookmarkData(shown[1].bookmarkData));
    QStringList paths = store()->resolvedPathsOrOldPathsWhereResolutionFailed();
    EXPECT_EQ(paths, (QStringList{a, c}));

    // A folder listed twice: one removal takes one entry.
    EXPECT_TRUE(store()->removeEntryWithBookmarkData(shown[2].bookmarkData));
    EXPECT_EQ(store()->resolvedPathsOrOldPathsWhereResolutionFailed(), QStringList{c});

    testsupport::LogCapture log;
    EXPECT_FALSE(store()->removeEntryWithBookmarkData(shown[0].bookmarkData));
    EXPECT_TRUE(log.contains(u"no longer stored; nothing removed."_s));
    EXPECT_EQ(store()->resolvedPathsOrOldPathsWhereResolutionFailed(), QStringList{c});
}

// A folder that no longer resolves stays listed under its stored path and grants nothing.
TEST_F(TVKAppLevelFolderAccessStore, AGoneFolderStaysListedAndGrantsNothing)
{
    const QString gone = folder(u"Gone"_s);
    const QString here = folder(u"Here"_s);
    ASSERT_TRUE(store()->addUrl(gone));
    ASSERT_TRUE(store()->addUrl(here));
    ASSERT_TRUE(QDir(gone).removeRecursively());

    const QList<folderaccessfixture::Store::Entry> entries = store()->storedEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].path, gone);
    EXPECT_EQ(entries[1].path, here);
    EXPECT_EQ(entries[0].bookmarkData, storedValue().toList().at(0).toList().at(0).toByteArray());
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(gone));
    EXPECT_TRUE(store()->weHaveSandboxAccessToPath(here));
    EXPECT_EQ(store()->refreshedUrls(), QStringList{here});
}

TEST_F(TVKAppLevelFolderAccessStore, SandboxPathsOfThisRunFollowTheSameContainmentRule)
{
    TVKAppLevelSandboxPathsHelper *paths = TVKAppLevelSandboxPathsHelper::sharedInstance();
    ASSERT_EQ(paths, TVKAppLevelSandboxPathsHelper::sharedInstance());
    paths->removeAllPathsForTesting();
    const QString library = folder(u"Library Folder"_s);
    folder(u"Library Folder 2"_s);
    EXPECT_FALSE(paths->weHaveSandboxAccessToPath(library));

    paths->addSandboxPath(library + u"/./");
    EXPECT_TRUE(paths->weHaveSandboxAccessToPath(library));
    EXPECT_TRUE(paths->weHaveSandboxAccessToPath(library + u"/sub/file.pdf"));
    EXPECT_FALSE(paths->weHaveSandboxAccessToPath(m_root + u"/Library Folder 2"));
    EXPECT_FALSE(paths->weHaveSandboxAccessToPath(m_root));
    // The folder-access store knows nothing of them.
    EXPECT_FALSE(store()->weHaveSandboxAccessToPath(library));

    paths->addSandboxPath(u"/"_s);
    EXPECT_TRUE(paths->weHaveSandboxAccessToPath(u"/usr/share"_s));
    paths->removeAllPathsForTesting();
    EXPECT_FALSE(paths->weHaveSandboxAccessToPath(library));
}
