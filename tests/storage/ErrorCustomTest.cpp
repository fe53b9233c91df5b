/*
 * Checks how storage errors are recognised, and how a failure that lies outside the program
 * becomes a sentence for the user. The errors are built from a specific code, from an errno value,
 * or by attaching an errno to another error, and all of these must lead to the same kind of
 * answer. Tables pair each error with its expected sentence or condition, and further lists hold
 * errors that must give none. The last test works on real temporary files, because there the
 * condition is found by looking at a path; the others need just values in memory.
 */
#include "storage/ErrorCustom.h"

#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

TEST(ErrorCustom, SpecificCodesAreTestedByDomainAndCode)
{
    using Code = ErrorCustom::SpecificCode;
    const platform::Error notResolved
        = ErrorCustom::specificErrorWithCode(Code::BookmarkNotResolved);
    const platform::Error readOnly = ErrorCustom::specificErrorWithCode(Code::DatabaseReadOnly);
    // Keeps code 0 and loses the last letter of the domain, so a match on the code alone, or on
    // the beginning of the domain, would be caught.
    platform::Error otherDomain = notResolved;
    otherDomain.domain = QStringLiteral("com.quillmarsh.error.specifi");

    // The numbers callers and logs have always seen.
    EXPECT_EQ(notResolved.domain, QStringLiteral("com.quillmarsh.error.specific"));
    EXPECT_EQ(notResolved.code, 0);
    EXPECT_EQ(readOnly.code, 1);
    EXPECT_TRUE(ErrorCustom::isSpecificWithCode(notResolved, Code::BookmarkNotResolved));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(notResolved, Code::DatabaseReadOnly));
    EXPECT_TRUE(ErrorCustom::isSpecificWithCode(readOnly, Code::DatabaseReadOnly));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(readOnly, Code::BookmarkNotResolved));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(otherDomain, Code::BookmarkNotResolved));
    // A null pointer may be passed in place of an error, and it matches no code.
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(nullptr, Code::BookmarkNotResolved));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(platform::Error{}, Code::BookmarkNotResolved));
}

TEST(ErrorCustom, UserInfoTravelsWithTheError)
{
    const QVariantMap info{{ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey,
                            QStringLiteral("no such file")}};
    const platform::Error error
        = ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::BookmarkNotResolved, info);
    EXPECT_EQ(error.userInfo, info);
    // The check above uses the constant on both sides and would not notice a change of its text,
    // so the text is compared here by itself.
    EXPECT_EQ(ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey,
              QStringLiteral("kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey"));
}

// A cause outside the program reads as a sentence the user can act on, whichever domain carries
// it; an error that names no such cause gives no sentence, so that its caller says only what
// failed.
TEST(ErrorCustom, CausesOutsideTheProgramReadAsSentences)
{
    using ErrorCustom::Access;
    // Carries a domain, a code and a message but no errno. Alone it must give no sentence, as
    // checked further down; wrapped around ENOSPC it must report the full disk.
    const platform::Error fileError{platform::ErrorDomain::Platform, 3, u"could not write"_s, {}};
    struct Case
    {
        const char *name;
        platform::Error error;
        // Decides the verb where permission is refused: EACCES with Write gives "cannot be
        // written", EPERM with Read gives "cannot be read".
        Access access;
        QString sentence;
    };
    // Several errors may share one sentence: ENOSPC, EDQUOT, ENOSPC attached to another error and
    // SQLite's full condition all read "The disk is full." The read-only cases differ, since EROFS
    // blames the disk and DatabaseReadOnly the library.
    const Case cases[] = {
        {"full disk", platform::posixError(ENOSPC, u"write"_s), Access::Write,
         u"The disk is full."_s},
        {"quota", platform::posixError(EDQUOT, u"write"_s), Access::Write, u"The disk is full."_s},
        {"full, wrapped", platform::withPosixCode(fileError, ENOSPC), Access::Write,
         u"The disk is full."_s},
        {"SQLite full", ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseFull),
         Access::Write, u"The disk is full."_s},
        {"SQLite read-only",
         ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseReadOnly),
         Access::Write, u"The library cannot be written."_s},
        {"read-only disk", platform::posixError(EROFS, u"open"_s), Access::Write,
         u"The library is on a disk that cannot be written."_s},
        {"refused write", platform::posixError(EACCES, u"open"_s), Access::Write,
         u"The library cannot be written."_s},
        {"refused read", platform::posixError(EPERM, u"open"_s), Access::Read,
         u"The library cannot be read."_s},
        {"gone", platform::posixError(ENOENT, u"open"_s), Access::Read,
         u"The library no longer exists."_s},
        {"long name", platform::posixError(ENAMETOOLONG, u"open"_s), Access::Write,
         u"The name is too long for the file system."_s},
        {"refused name", platform::posixError(EILSEQ, u"open"_s), Access::Write,
         u"The file system does not accept the name."_s},
        {"other condition", platform::posixError(ELOOP, u"open"_s), Access::Read,
         u"Too many levels of symbolic links."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ErrorCustom::isCauseOutsideProgram(c.error));
        // The caller supplies the noun, so "library" gives "The library no longer exists."
        // Sentences about the disk or the name leave it out.
        EXPECT_EQ(ErrorCustom::causeSentence(c.error, u"library"_s, c.access), c.sentence);
    }

    // Causes that lie in the file itself name the file.
    const platform::Error damagedList{
        platform::ErrorDomain::Platform, platform::PropertyList::MalformedError, u"bad"_s, {}};
    // For damage the access makes no difference: the property list being read and the database
    // being written give the same sentence.
    const Case fileCases[] = {
        {"damaged property list", damagedList, Access::Read,
         u"The types file is damaged, or is not a file Tamsel can read."_s},
        {"damaged database",
         ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseDamaged),
         Access::Write, u"The types file is damaged, or is not a file Tamsel can read."_s},
        {"folder in its place", platform::posixError(EISDIR, u"open"_s), Access::Read,
         u"A folder stands where the types file should be."_s},
        {"pipe in its place",
         [] {
             // EPERM alone would read as a refused write. The kind of item in userInfo has to win
             // over it, and its text opens the sentence with a capital: "a pipe" becomes "A pipe
             // stands where the types file should be."
             platform::Error refused = platform::withPosixCode(
                 platform::Error{platform::ErrorDomain::Platform, 0, u"open"_s, {}}, EPERM);
             refused.userInfo.insert(platform::kKindOfItemKey, u"a pipe"_s);
             return refused;
         }(),
         Access::Write, u"A pipe stands where the types file should be."_s},
    };
    for (const Case &c : fileCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ErrorCustom::isCauseOutsideProgram(c.error));
        EXPECT_EQ(ErrorCustom::causeSentence(c.error, u"types file"_s, c.access), c.sentence);
    }

    // The empty error, the file error without an errno and SQLite's input/output error name no
    // cause the user could act on.
    const platform::Error none[]
        = {platform::Error{}, fileError,
           ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseInputOutput)};
    for (const platform::Error &error : none) {
        EXPECT_FALSE(ErrorCustom::isCauseOutsideProgram(error));
        // The two functions have to agree: where no outside cause is recognised, the sentence is
        // empty, and a caller can test for that.
        EXPECT_TRUE(ErrorCustom::causeSentence(error, u"library"_s, Access::Write).isEmpty());
    }
}

// A write refused by the disk: its errno, or the SQLite steps' read-only and full conditions; a
// missing or damaged file, or no condition, is none.
TEST(ErrorCustom, WritesRefusedByTheDisk)
{
    // Refusal covers more than a full disk: a read-only file system and missing permission count
    // as well.
    for (const platform::Error &error :
         {platform::posixError(ENOSPC, u"write"_s), platform::posixError(EROFS, u"open"_s),
          platform::posixError(EACCES, u"open"_s),
          ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseReadOnly),
          ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseFull)}) {
        EXPECT_TRUE(ErrorCustom::isWriteRefusedByTheDisk(error))
            << error.description().toStdString();
    }
    // ENOENT and DatabaseDamaged do have sentences in the test above, so being a cause outside the
    // program is not enough to be a refused write.
    for (const platform::Error &error :
         {platform::Error{}, platform::posixError(ENOENT, u"open"_s),
          ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseDamaged)}) {
        EXPECT_FALSE(ErrorCustom::isWriteRefusedByTheDisk(error))
            << error.description().toStdString();
    }
}

// A file error of the property-list codec, which names no system condition, takes the one its
// path is in; other errors pass unchanged.
TEST(ErrorCustom, FileErrorsWithoutACodeTakeTheConditionOfTheirPath)
{
    using ErrorCustom::Access;
    QTemporaryDir dir;
    // The ASSERT checks end the test at once, since the cases below mean nothing without the
    // folder and the file in place.
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"folder.plist"_s)));
    QFile file(dir.filePath(u"file.plist"_s));
    // Opening for writing is what creates the file; it stays empty.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const platform::Error codec{platform::ErrorDomain::Platform,
                                platform::PropertyList::FileError,
                                u"could not open"_s,
                                {}};
    struct Case
    {
        const char *name;
        QString path;
        Access access;
        // The errno expected on the returned error; 0 means that the path shows no condition to
        // add.
        int code;
    };
    // What a missing file means depends on the access. Reading gone.plist gives ENOENT, while
    // writing new.plist gives 0 because its folder exists. Writing gone/x.plist gives ENOENT
    // again, as the folder to hold it is missing. A folder at the path gives EISDIR either way.
    const Case cases[] = {
        {"a folder in its place", dir.filePath(u"folder.plist"_s), Access::Read, EISDIR},
        {"a folder in the place written", dir.filePath(u"folder.plist"_s), Access::Write, EISDIR},
        {"nothing there", dir.filePath(u"gone.plist"_s), Access::Read, ENOENT},
        {"no folder to hold it", dir.filePath(u"gone/x.plist"_s), Access::Write, ENOENT},
        {"a usable file", dir.filePath(u"file.plist"_s), Access::Read, 0},
        {"a file to be made in a usable folder", dir.filePath(u"new.plist"_s), Access::Write, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Error error = ErrorCustom::withConditionOfPath(codec, c.path, c.access);
        EXPECT_EQ(platform::posixCodeOf(error), c.code);
        // The condition is added to the error; the codec's own message must survive.
        EXPECT_EQ(error.message, codec.message);
    }

    // Has the codec's file error code but already carries ENOSPC. The path used below is a folder,
    // which would give EISDIR, so an unchanged ENOSPC shows that an existing condition is not
    // overwritten.
    const platform::Error full = platform::withPosixCode(codec, ENOSPC);
    // Shares the domain but has another code, so it must not take the folder's EISDIR either.
    const platform::Error malformed{
        platform::ErrorDomain::Platform, platform::PropertyList::MalformedError, u"bad"_s, {}};
    for (const platform::Error &kept : {full, malformed}) {
        EXPECT_EQ(platform::posixCodeOf(ErrorCustom::withConditionOfPath(
                      kept, dir.filePath(u"folder.plist"_s), Access::Read)),
                  platform::posixCodeOf(kept));
    }
}
