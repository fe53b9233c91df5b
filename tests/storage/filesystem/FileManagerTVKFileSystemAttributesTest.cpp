/*
 * Checks the attributes read for a single file, folder or package, and the folder size that is
 * added up from the contents. One small tree with known byte counts serves both, so the expected
 * sums can be worked out by hand. Test hooks make a folder unreadable, to compare a sum that skips
 * errors with one that gives up on them.
 */
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/filesystem/FileManagerQLMFolderSize.h"

#include "FileManagerTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using filetree::makeFifo;
using filetree::makeLink;
using filetree::writeFile;

namespace {

class FileSystemAttributesTest : public filetree::Fixture
{
protected:
    // 1000 + 2000 + 30 bytes in files, hidden and nested ones included, beside a link and a FIFO.
    void makeTree(const QString &folder) const
    {
        writeFile(folder + u"/a.bin", QByteArray(1000, 'a'));
        writeFile(folder + u"/.hidden", QByteArray(2000, 'h'));
        writeFile(folder + u"/sub/deeper/c.txt", QByteArray(30, 'c'));
        makeLink(u"a.bin"_s, folder + u"/link"); // 5 bytes: the link's own length
        makeFifo(folder + u"/pipe");
    }
};

TEST_F(FileSystemAttributesTest, AFileGivesItsOwnSizeNameExtensionAndFolder)
{
    writeFile(path(u"docs/Report.final.PDF"_s), QByteArray(1234, 'r'));
    platform::Error error;
    // The path is spelled with "//" and "/./", yet the folder comes back as plain "docs" below.
    // The extension is what follows the last dot, "PDF" and not "final.PDF", with its case kept.
    const auto attributes = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
        path(u"docs//./Report.final.PDF"_s), &error);
    ASSERT_TRUE(attributes) << error.description().toStdString();
    EXPECT_EQ(attributes->fileSize(), 1234);
    EXPECT_EQ(attributes->fileName(), u"Report.final.PDF"_s);
    EXPECT_EQ(attributes->fileExtension(), u"PDF"_s);
    EXPECT_EQ(attributes->filePath(), path(u"docs"_s));
    EXPECT_TRUE(attributes->fileContentModificationDate().isValid());
    EXPECT_EQ(attributes->fileContentModificationDate().timeSpec(), Qt::UTC);
    const auto facts = platform::FileSystem::facts(
        path(u"docs/Report.final.PDF"_s), platform::FileSystem::Links::DontFollow, nullptr);
    // The creation date is the birth time where the file system keeps one, nil elsewhere.
    EXPECT_EQ(attributes->fileCreationDate(), facts->birthDate);
}

TEST_F(FileSystemAttributesTest, AFileSystemWithoutBirthTimesGivesNoCreationDate)
{
    // Files under /proc are made by the kernel and carry no birth time, but they do have a
    // modification date.
    const auto attributes = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
        u"/proc/self/stat"_s, nullptr);
    ASSERT_TRUE(attributes);
    EXPECT_FALSE(attributes->fileCreationDate().isValid());
    EXPECT_TRUE(attributes->fileContentModificationDate().isValid());
    EXPECT_EQ(attributes->filePath(), u"/proc/self"_s);
}

TEST_F(FileSystemAttributesTest, AFolderOrPackageGivesTheSumOfItsContents)
{
    // A plain folder and a package go through the same checks, since a package is a folder on disk
    // and its size is the sum of its contents too.
    for (const QString &name : {u"Folder"_s, u"Lib.tqlib"_s}) {
        SCOPED_TRACE(name.toStdString());
        makeTree(path(name));
        const auto attributes
            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(path(name), nullptr);
        ASSERT_TRUE(attributes);
        // Folders have no size of their own, however many blocks Linux gives them.
        EXPECT_EQ(attributes->fileSize(), 1000 + 2000 + 30 + 5);
        EXPECT_EQ(attributes->filePath(), root());
    }
    const auto lib = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
        path(u"Lib.tqlib"_s), nullptr);
    EXPECT_EQ(lib->fileExtension(), u"tqlib"_s);
}

TEST_F(FileSystemAttributesTest, AFifoHasNoSizeAndAMissingFileNoAttributes)
{
    makeFifo(path(u"pipe"_s));
    const auto pipe
        = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(path(u"pipe"_s), nullptr);
    ASSERT_TRUE(pipe);
    // No size at all is a different answer from a size of 0.
    EXPECT_FALSE(pipe->fileSize().has_value());

    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_FALSE(
        FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(path(u"absent"_s), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(log.contains(u"Unable to get resource values for file: " + path(u"absent"_s)));
}

TEST_F(FileSystemAttributesTest, FolderSizesWithAndWithoutSkippingErrors)
{
    makeTree(path(u"tree"_s));
    writeFile(path(u"tree/unreadable/lost.bin"_s), QByteArray(500, 'l'));
    // Pretends the error for one folder. Real permission bits would not stop a test running as
    // root.
    platform::FileSystem::setTestHooks(
        {[](const QString &p) { return p.endsWith(u"/unreadable") ? EACCES : 0; }, false});

    // The 500 bytes below "unreadable" are left out without a word: 1000 + 2000 + 30 + 5 for the
    // link makes 3035.
    EXPECT_EQ(FileManagerQLMFolderSize::sizeOfFolder(path(u"tree"_s), false, true, true, nullptr),
              3035);
    platform::Error error;
    // The same tree without skipping: one unreadable folder costs the whole result, and the caller
    // gets the error instead of a partial sum.
    EXPECT_FALSE(
        FileManagerQLMFolderSize::sizeOfFolder(path(u"tree"_s), false, false, false, &error));
    EXPECT_EQ(error.code, EACCES);

    // Allocated sizes count blocks: at least the bytes of the files that hold data.
    platform::FileSystem::setTestHooks({});
    // With the hook cleared, "unreadable" can be read again and its 500 bytes count. The second
    // argument now asks for allocated sizes.
    const auto allocated
        = FileManagerQLMFolderSize::sizeOfFolder(path(u"tree"_s), true, true, false, nullptr);
    ASSERT_TRUE(allocated);
    // Only a lower bound can be checked, because the block size depends on the file system that
    // holds the test folder.
    EXPECT_GE(*allocated, 1000 + 2000 + 30 + 500);

    // An unreadable top folder is an error too, unless errors are skipped.
    EXPECT_FALSE(
        FileManagerQLMFolderSize::sizeOfFolder(path(u"absent"_s), false, true, false, nullptr));
    // With errors skipped, a missing folder gives 0, the same answer as an empty one.
    EXPECT_EQ(FileManagerQLMFolderSize::sizeOfFolder(path(u"absent"_s), false, true, true, nullptr),
              0);
}

} // namespace
