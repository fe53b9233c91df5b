/*
 * Builds a small tree of files, folders, links and a pipe, then checks how a list of its paths
 * divides into files and folders. The entries must exist before the lists are asked for, because
 * the answer depends on what is on disk.
 */
#include "storage/ArrayNSURL.h"

#include "FileManagerTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ArrayNSURLTest : public filetree::Fixture
{
};

TEST_F(ArrayNSURLTest, SplitsIntoFilesAndFoldersKeepingOrderAndDroppingMissingPaths)
{
    filetree::writeFile(path(u"b.txt"_s));
    // writeFile makes the missing parent, so Lib.tqlib is a folder and is expected among the
    // folders.
    filetree::writeFile(path(u"Lib.tqlib/items.sqlite3"_s));
    QDir().mkpath(path(u"folder"_s));
    filetree::makeFifo(path(u"pipe"_s));
    filetree::makeLink(path(u"folder"_s), path(u"folder-link"_s));
    // The link exists but its target does not, so it belongs to neither list.
    filetree::makeLink(u"/nowhere"_s, path(u"dangling"_s));
    const QStringList urls{path(u"pipe"_s),    path(u"folder"_s),    path(u"missing"_s),
                           path(u"b.txt"_s),   path(u"Lib.tqlib"_s), path(u"folder-link"_s),
                           path(u"dangling"_s)};

    EXPECT_EQ(ArrayNSURL::fileUrls(urls), (QStringList{path(u"pipe"_s), path(u"b.txt"_s)}));
    EXPECT_EQ(ArrayNSURL::fileUrls(urls, true), ArrayNSURL::fileUrls(urls));
    EXPECT_EQ(ArrayNSURL::folderUrls(urls),
              (QStringList{path(u"folder"_s), path(u"Lib.tqlib"_s), path(u"folder-link"_s)}));
    EXPECT_TRUE(ArrayNSURL::containsFolderUrl(urls));
    EXPECT_FALSE(ArrayNSURL::containsFolderUrl({path(u"b.txt"_s), path(u"missing"_s)}));
    EXPECT_FALSE(ArrayNSURL::containsFolderUrl({}));
}

} // namespace
