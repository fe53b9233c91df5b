#include "InnerLibraryTestSupport.h"

#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Sandbox.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/PreviewPanel.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "services/TVKAppLevelQuickLookHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListTableView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;
using DataSource = TVKInnerLibraryQuickLookPanelDataSourceHelper;
using platform::widgets::PreviewPanel;

namespace {

QString cachedPlaceholder(const QString &name)
{
    return platform::Paths::cachesFolder(nullptr) + u'/' + name + u".pdf"_s;
}

// Waits, boundedly, until the panel's PDF view has drawn its page. The view renders on a thread
// of its own, asked at each paint for a page it has not drawn yet: the panel is grabbed once per
// rendered page, never in a tight loop, which would queue render after render and hold up the
// panel for seconds.
bool waitForDrawnPdfPage(QWidget *panel)
{
    QObject *renderer = nullptr;
    for (QObject *child : panel->findChildren<QObject *>()) {
        if (qstrcmp(child->metaObject()->className(), "QPdfPageRenderer") == 0) {
            renderer = child;
        }
    }
    if (!renderer) {
        return false;
    }
    QSignalSpy rendered(
        renderer, SIGNAL(pageRendered(int, QSize, QImage, QPdfDocumentRenderOptions, quint64)));
    const auto drawn = [panel] {
        // The placeholder's text is dark grey; a page not drawn yet is plain white.
        const QImage image = panel->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        return dark > 100;
    };
    for (int page = 0; page < 10; ++page) {
        if (drawn()) {
            return true;
        }
        if (!rendered.wait(5000)) {
            return false;
        }
        QCoreApplication::processEvents();
    }
    return drawn();
}

quint64 inodeOf(const QString &path)
{
    const auto facts
        = platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, nullptr);
    return facts ? facts->inode : 0;
}

// A library of four items, two in a folder granted in the folder-access preferences and two in
// one that is not, one file of each pair present and one gone; the sandbox is enforced, so only
// the grant gives access.
class QuickLookDataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Sandbox::setEnforcedForTesting(true);
        platform::UserDefaults::standardUserDefaults()->removeObject(
            TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::
                kFolderAccessSecurityScopedBookmarksKey);
        for (const QString &name :
             {DataSource::kNoPermissionResourceName, DataSource::kCannotLocateResourceName}) {
            platform::FileSystem::removeItem(cachedPlaceholder(name), nullptr);
        }
        const QString root = testsupport::processTemporaryFolder() + u"/quick-look"_s;
        QDir(root).removeRecursively();
        granted = root + u"/granted"_s;
        outside = root + u"/outside"_s;
        ASSERT_TRUE(QDir().mkpath(granted));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(writeContents(granted + u"/here.txt"_s, "granted and here"));
        ASSERT_TRUE(writeContents(outside + u"/here-outside.txt"_s, "outside and here"));
        ASSERT_TRUE(TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::sharedInstance()->addUrl(
            granted));

        opened = librarytest::openReadyLibrary(u"Quick Look"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        list = listOf(inner);
        ASSERT_NE(list, nullptr);
        QList<TVKFileSystemAttributes> files;
        for (const auto &[folder, name] :
             {std::pair{granted, u"here.txt"_s}, std::pair{granted, u"gone.txt"_s},
              std::pair{outside, u"here-outside.txt"_s},
              std::pair{outside, u"gone-outside.txt"_s}}) {
            files.append(TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(),
                                                 u"txt"_s, name, folder, 16));
        }
        ASSERT_TRUE(addItemsAndShowLibraryItem(inner, files));
        ASSERT_EQ(list->numberOfRowsInTableView(), 4u);
        dataSource = inner->innerLibraryQuickLookPanelDataSourceHelper();
        ASSERT_NE(dataSource, nullptr);
    }
    void TearDown() override
    {
        if (TVKAppLevelQuickLookHelper *helper = TVKAppLevelQuickLookHelper::sharedInstance()) {
            helper->resetForTesting();
        }
        platform::Sandbox::setEnforcedForTesting(false);
    }

    // Changes the list's selection without telling anyone.
    void selectQuietly(const QList<int> &rows)
    {
        QItemSelectionModel *selection = list->tableView()->selectionModel();
        const QSignalBlocker blocker(selection);
        selection->clearSelection();
        for (int row : rows) {
            selection->select(list->tableView()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
    TVKListViewController *list = nullptr;
    DataSource *dataSource = nullptr;
    QString granted;
    QString outside;
};

TEST_F(QuickLookDataSourceTest, EachSelectedItemPreviewsItsFileOrAPlaceholder)
{
    list->selectTableViewRowIndexes({0, 1, 2, 3});
    dataSource->setShouldRecalculateSelectedItems();
    ASSERT_EQ(dataSource->numberOfPreviewItems(), 4);
    const QString noPermission = cachedPlaceholder(DataSource::kNoPermissionResourceName);
    const QString cannotLocate = cachedPlaceholder(DataSource::kCannotLocateResourceName);
    const QHash<QString, QString> expected = {
        {u"here.txt"_s, granted + u"/here.txt"_s},
        {u"gone.txt"_s, cannotLocate},
        // Outside every grant the file is out of reach, even where it exists.
        {u"here-outside.txt"_s, noPermission},
        {u"gone-outside.txt"_s, noPermission},
    };
    const TVKSelectedRows selected = inner->selectedRows();
    for (qsizetype index = 0; index < 4; ++index) {
        const QString name = selected.itemAt(std::size_t(index))->lastResolvedFileName();
        SCOPED_TRACE(name.toStdString());
        const TVKQuickLookPreviewItem item = dataSource->previewItemAtIndex(index);
        EXPECT_EQ(item.previewItemURL(), QUrl::fromLocalFile(expected.value(name)));
        EXPECT_EQ(item.previewItemTitle(), name);
    }
    EXPECT_TRUE(QFile::exists(noPermission));
    EXPECT_TRUE(QFile::exists(cannotLocate));
    EXPECT_EQ(contentsOf(noPermission),
              contentsOf(platform::Bundle::mainBundle()->pathForResource(
                  DataSource::kNoPermissionResourceName, u"pdf"_s)));
}

// As for users, with no sandbox to enforce: a file that is not there is told as not found, in a
// folder the user can reach as in one that is itself gone; never as a file without permission,
// which the folder-access preferences could not mend.
TEST_F(QuickLookDataSourceTest, AMissingFileCannotBeLocatedWhereverItWas)
{
    platform::Sandbox::setEnforcedForTesting(false);
    ASSERT_TRUE(QDir(outside).removeRecursively()) << "the item's folder is gone too";
    list->selectTableViewRowIndexes({0, 1, 2, 3});
    dataSource->setShouldRecalculateSelectedItems();
    ASSERT_EQ(dataSource->numberOfPreviewItems(), 4);
    const QString cannotLocate = cachedPlaceholder(DataSource::kCannotLocateResourceName);
    const QHash<QString, QString> expected = {
        {u"here.txt"_s, granted + u"/here.txt"_s},
        {u"gone.txt"_s, cannotLocate},
        {u"here-outside.txt"_s, cannotLocate},
        {u"gone-outside.txt"_s, cannotLocate},
    };
    const TVKSelectedRows selected = inner->selectedRows();
    for (qsizetype index = 0; index < 4; ++index) {
        const QString name = selected.itemAt(std::size_t(index))->lastResolvedFileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(dataSource->previewItemAtIndex(index).previewItemURL(),
                  QUrl::fromLocalFile(expected.value(name)));
    }
}

TEST_F(QuickLookDataSourceTest, AnIndexOutOfRangeGivesTheErrorItem)
{
    list->selectTableViewRowIndexes({0, 1, 2});
    dataSource->setShouldRecalculateSelectedItems();
    for (const qsizetype index : {qsizetype(5), qsizetype(3), qsizetype(-1)}) {
        testsupport::LogCapture log;
        const TVKQuickLookPreviewItem item = dataSource->previewItemAtIndex(index);
        EXPECT_TRUE(item.previewItemURL().isEmpty());
        EXPECT_EQ(item.previewItemTitle(), u"Error"_s);
        EXPECT_TRUE(log.contains(u"Warning. Index out of bounds (index: %1 / count: 3). Should "
                                 u"probably never happen."_s.arg(index)))
            << qPrintable(log.lines().join(u'\n'));
    }
}

TEST_F(QuickLookDataSourceTest, TheSelectionIsKeptUntilItIsMarkedStale)
{
    selectQuietly({0});
    dataSource->setShouldRecalculateSelectedItems();
    ASSERT_EQ(dataSource->numberOfPreviewItems(), 1);
    selectQuietly({0, 1, 2});
    EXPECT_EQ(dataSource->numberOfPreviewItems(), 1);
    dataSource->setShouldRecalculateSelectedItems();
    EXPECT_EQ(dataSource->numberOfPreviewItems(), 3);

    // The list's own selection change, a list refresh and the filter field mark it stale.
    list->selectTableViewRowIndexes({1});
    EXPECT_EQ(dataSource->numberOfPreviewItems(), 1);
    selectQuietly({0, 1});
    inner->quickLookSelectionChanged();
    EXPECT_EQ(dataSource->numberOfPreviewItems(), 2);
    inner->refreshListForSidebarItem(inner->sidebarViewController()->selectedItem());
    EXPECT_EQ(dataSource->numberOfPreviewItems(), qsizetype(inner->selectedRows().size()));
}

TEST_F(QuickLookDataSourceTest, APlaceholderIsCopiedOnceIntoThePrivateCacheFolder)
{
    // Something planted where the placeholders once went, the shared temporary folder, is never
    // used. The temporary folder is one of this test's own, so that tests run side by side (two
    // clones on one machine) never plant into each other's.
    QTemporaryDir ownTemporaryFolder;
    ASSERT_TRUE(ownTemporaryFolder.isValid());
    const QByteArray temporaryFolderBefore = qgetenv("TMPDIR");
    const bool hadTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(ownTemporaryFolder.path()));
    const auto restoreTemporaryFolder = qScopeGuard([&] {
        if (hadTemporaryFolder) {
            qputenv("TMPDIR", temporaryFolderBefore);
        } else {
            qunsetenv("TMPDIR");
        }
    });
    ASSERT_EQ(QDir::tempPath(), ownTemporaryFolder.path());
    const QString shared = QDir::tempPath() + u"/InnerLibraryNoPermission-1.1.pdf"_s;
    platform::FileSystem::removeItem(shared, nullptr);
    ASSERT_TRUE(writeContents(shared, "planted"));

    const QString first
        = DataSource::copyPdfFileToTemporaryFolderIfNeeded(DataSource::kNoPermissionResourceName);
    ASSERT_EQ(first, cachedPlaceholder(DataSource::kNoPermissionResourceName));
    const auto folder = platform::FileSystem::facts(
        platform::Paths::cachesFolder(nullptr), platform::FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->permissions, 0700u);
    const quint64 inode = inodeOf(first);
    EXPECT_EQ(
        DataSource::copyPdfFileToTemporaryFolderIfNeeded(DataSource::kNoPermissionResourceName),
        first);
    EXPECT_EQ(inodeOf(first), inode) << "reused, not copied again";
    EXPECT_EQ(contentsOf(shared), "planted");
    EXPECT_NE(contentsOf(first), "planted");
    // No partial copies are left beside it.
    EXPECT_EQ(QDir(platform::Paths::cachesFolder(nullptr))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(u"InnerLibraryNoPermission"_s),
              QStringList{u"InnerLibraryNoPermission-1.1.pdf"_s});
    QFile::remove(shared);
}

TEST_F(QuickLookDataSourceTest, OnlyARegularFileIsReused)
{
    const QString target = cachedPlaceholder(DataSource::kCannotLocateResourceName);
    const QString elsewhere = granted + u"/someone-elses.pdf"_s;
    ASSERT_TRUE(writeContents(elsewhere, "not ours"));
    ASSERT_TRUE(QFile::link(elsewhere, target));
    testsupport::LogCapture log;
    EXPECT_EQ(
        DataSource::copyPdfFileToTemporaryFolderIfNeeded(DataSource::kCannotLocateResourceName),
        target);
    const auto facts
        = platform::FileSystem::facts(target, platform::FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->isRegular());
    EXPECT_EQ(contentsOf(elsewhere), "not ours") << "the link's target is left alone";
    EXPECT_NE(contentsOf(target), "not ours");
    EXPECT_FALSE(log.warnings().isEmpty());

    // A missing resource gives no path.
    testsupport::LogCapture missing;
    EXPECT_EQ(DataSource::copyPdfFileToTemporaryFolderIfNeeded(u"NoSuchPlaceholder"_s), QString());
    EXPECT_TRUE(
        missing.contains(u"Unable to locate PDF file in main bundle: 'NoSuchPlaceholder'"_s));
}

// Space in the item list shows the selected item's file in the panel and space again closes it;
// the panel follows the selection while it is open.
TEST_F(QuickLookDataSourceTest, TheSpaceBarPreviewsTheSelection)
{
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    list->selectTableViewRowIndexes({0});
    QWidget *table = list->listTableView();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentController(), opened.controller.get());
    EXPECT_EQ(panel->dataSource(), dataSource);
    const QString firstName = inner->selectedRows().itemAt(0)->lastResolvedFileName();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return panel->shown() != PreviewPanel::Shown::Loading && panel->shownTitle() == firstName;
    }));

    // Each of the four items, as the user steps through the list.
    for (int row = 0; row < 4; ++row) {
        list->selectTableViewRowIndexes({quint64(row)});
        const QString name = inner->selectedRows().itemAt(0)->lastResolvedFileName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return panel->shown() != PreviewPanel::Shown::Loading && panel->shownTitle() == name;
        }));
        const PreviewPanel::Shown expected
            = name == u"here.txt"_s ? PreviewPanel::Shown::Text : PreviewPanel::Shown::Pdf;
        EXPECT_EQ(panel->shown(), expected);
        if (expected == PreviewPanel::Shown::Pdf) {
            EXPECT_TRUE(waitForDrawnPdfPage(panel));
        }
        librarytest::render(panel, u"preview-panel-library-"_s + QFileInfo(name).baseName());
    }

    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->dataSource(), nullptr);
}

TEST_F(QuickLookDataSourceTest, ThePanelGoesToTheLibraryWindowThatBecomesMain)
{
    list->selectTableViewRowIndexes({0});
    const QString selectedName = inner->selectedRows().itemAt(0)->lastResolvedFileName();
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    TVKAppLevelQuickLookHelper::sharedInstance()->showOrHideQuickLookPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentController(), opened.controller.get());
    EXPECT_EQ(panel->dataSource(), dataSource);
    EXPECT_EQ(panel->shownTitle(), selectedName);

    // A library opened meanwhile takes the panel once it has become main, and gives it its data
    // source once it is ready.
    librarytest::OpenedLibrary other = librarytest::openReadyLibrary(u"Other"_s);
    TVKInnerLibraryViewController *otherInner = innerOf(other.controller.get());
    ASSERT_NE(otherInner, nullptr);
    EXPECT_EQ(panel->currentController(), other.controller.get());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return panel->dataSource() == otherInner->innerLibraryQuickLookPanelDataSourceHelper();
    }));
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Nothing) << "nothing selected there";
    librarytest::render(panel, u"preview-panel-library-nothing-selected"_s);

    librarytest::activateOther(opened.controller->window());
    EXPECT_EQ(panel->currentController(), opened.controller.get());
    EXPECT_EQ(panel->dataSource(), dataSource);
    EXPECT_EQ(panel->shownTitle(), selectedName);

    // A library window that closes gives the panel up.
    opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return panel->currentController() != opened.controller.get(); }));
    EXPECT_NE(panel->dataSource(), dataSource);
}

} // namespace
