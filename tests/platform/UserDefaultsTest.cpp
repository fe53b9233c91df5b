/*
 * Checks UserDefaults, a store of typed settings kept in one property list file, through its
 * public calls and through the bytes, modes and log lines it leaves behind. Each fixture test
 * builds its own UserDefaults on a path in a temporary folder, changes it, and then reads the file
 * directly or opens a second instance, which plays the part of the next start. A getter looks at
 * the stored value first, then at the registered default, then at the zero value of its type.
 * Changes take effect in memory even when writing them fails, so the tests check the returned flag
 * and the value separately. File state must be prepared before the constructor runs, because
 * loading and its warnings happen there.
 */
#include "platform/UserDefaults.h"

#include "platform/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// GoogleTest makes a new fixture object for each test, so no test sees a file that another one
// left.
class UserDefaultsTest : public testing::Test
{
protected:
    // In a folder that does not exist yet, as on a first start.
    QString filePath() const { return m_folder.path() + u"/Tamsel/defaults.plist"; }

    // A file that cannot be opened gives the same empty array as an empty file, so only a
    // comparison with non-empty bytes proves that the file exists.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so an exact comparison also notices a stray special bit. A missing path gives 0, which fails
    // a check for 0600.
    static unsigned mode(const QString &path)
    {
        // The word struct is needed: the function of the same name hides the type.
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // The folder has to be made here because no UserDefaults has written yet. ASSERT_TRUE leaves
    // only this helper when it fails: the test is marked as failed but goes on.
    void writeFile(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(filePath()).absolutePath());
        ASSERT_TRUE(PropertyList::writeDataAtomically(filePath(), bytes));
    }

    // QTemporaryDir replaces the X's with characters that make the name unique, and deletes the
    // folder with its contents when the fixture is destroyed.
    QTemporaryDir m_folder{testsupport::processTemporaryFolder() + u"/defaults-XXXXXX"};
};

TEST_F(UserDefaultsTest, AbsentKeysAnswerTheRegisteredDefaultThenTheOriginalDefaults)
{
    UserDefaults defaults(filePath());
    const QString key = QStringLiteral("Absent");
    // Nothing is stored or registered yet, so each getter has only the zero or empty value of its
    // own type to give.
    EXPECT_FALSE(defaults.objectForKey(key).isValid());
    EXPECT_FALSE(defaults.boolForKey(key));
    EXPECT_EQ(defaults.integerForKey(key), 0);
    EXPECT_EQ(defaults.doubleForKey(key), 0.0);
    EXPECT_TRUE(defaults.stringForKey(key).isNull());
    EXPECT_TRUE(defaults.dataForKey(key).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(key).isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey(key).isEmpty());

    defaults.registerDefaults({{QStringLiteral("ShowsToolbar"), true},
                               {QStringLiteral("Columns"), 3},
                               {QStringLiteral("Zoom"), 1.25},
                               {QStringLiteral("Name"), QStringLiteral("Untitled")},
                               {QStringLiteral("Recent"), QStringList{QStringLiteral("a")}}});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ShowsToolbar")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Columns")), 3);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("Zoom")), 1.25);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Name")), QStringLiteral("Untitled"));
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("Recent")), QVariantList{QStringLiteral("a")});

    // A stored value wins over the registered one; registered defaults are never written.
    ASSERT_TRUE(defaults.setBool(false, QStringLiteral("ShowsToolbar")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ShowsToolbar")));
    // The file is read past the instance: five defaults are registered, yet the one key that was
    // set is all it holds.
    EXPECT_EQ(PropertyList::readFile(filePath()).toMap().keys(),
              QStringList{QStringLiteral("ShowsToolbar")});
    // Removing the stored false uncovers the registered true again; it does not store a value of
    // its own.
    ASSERT_TRUE(defaults.removeObject(QStringLiteral("ShowsToolbar")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ShowsToolbar")));
}

TEST_F(UserDefaultsTest, AValueOfAnotherTypeAnswersAsAnAbsentOne)
{
    UserDefaults defaults(filePath());
    ASSERT_TRUE(defaults.setObject(QStringLiteral("YES"), QStringLiteral("String")));
    ASSERT_TRUE(defaults.setInteger(1, QStringLiteral("One")));
    ASSERT_TRUE(defaults.setDouble(2.5, QStringLiteral("Real")));
    ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Bool")));
    ASSERT_TRUE(defaults.setObject(QVariantList{1}, QStringLiteral("List")));

    // Neither the text YES nor the integer 1 is converted to true: a boolean getter accepts a
    // stored boolean alone.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("String")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("One")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Bool")), 0);
    // 2.5 is not cut down to 2; the getter treats it as no integer at all and gives 0.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Real")), 0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("String")), 0);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("Bool")), 0.0);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("One")), 1.0); // integers are numbers too
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("One")).isNull());
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("String")).isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("List")).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("String")).isEmpty());

    // ... and so falls back to a registered default of the right type.
    defaults.registerDefaults({{QStringLiteral("String"), true}, {QStringLiteral("Real"), 9}});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("String")));
    // The stored 2.5 is passed over because it is no integer, and the registered 9 is found behind
    // it. objectForKey asks for no type, so nothing is passed over there and the stored text still
    // wins over the registered true.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Real")), 9);
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("String")), QVariant(QStringLiteral("YES")));
}

TEST_F(UserDefaultsTest, ValuesSurviveARestartWithTheirTypes)
{
    // A date before 1970 has a negative count of seconds, where rounding direction matters.
    // Storing it with 250 ms added must give back the same second: -10 s plus 250 ms is -9.75 s,
    // which rounds down to -10, while cutting towards zero would give -9, a second late.
    const QDateTime when(QDate(1850, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QVariantMap nested{
        {QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("x")}}};
    {
        // The inner block destroys this instance before the next one opens the file, as a quit and
        // a new start would.
        UserDefaults defaults(filePath());
        ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Bool")));
        // Below the smallest 32-bit integer, -2147483648, so a value squeezed through an int on
        // the way would come back changed.
        ASSERT_TRUE(defaults.setInteger(-9000000000, QStringLiteral("Integer")));
        ASSERT_TRUE(defaults.setObject(7, QStringLiteral("Int")));
        ASSERT_TRUE(defaults.setDouble(0.1, QStringLiteral("Double")));
        // An XML reader turns a literal CR LF into a single LF, so the carriage return survives
        // only if it is written in an escaped form. The accented letter checks the text encoding.
        ASSERT_TRUE(defaults.setObject(QStringLiteral("\u00e9\r\n"), QStringLiteral("String")));
        // The length is given because the first byte is zero: taken as a C string, the array would
        // be empty.
        ASSERT_TRUE(defaults.setObject(QByteArray("\0\xff", 2), QStringLiteral("Data")));
        ASSERT_TRUE(defaults.setObject(when.addMSecs(250), QStringLiteral("Date")));
        ASSERT_TRUE(defaults.setObject(nested, QStringLiteral("Map")));
        // What this run sees is what the next one will: the int is a qint64, the date whole
        // seconds.
        EXPECT_EQ(defaults.objectForKey(QStringLiteral("Int")).metaType().id(),
                  QMetaType::LongLong);
        EXPECT_EQ(defaults.objectForKey(QStringLiteral("Date")), QVariant(when));
    }
    UserDefaults restarted(filePath());
    // Types are compared on their own because the value checks further down go through typed
    // getters or conversions, which do not show every change of type.
    const auto typeOf = [&](const char *key) {
        return restarted.objectForKey(QString::fromLatin1(key)).metaType().id();
    };
    EXPECT_EQ(typeOf("Bool"), QMetaType::Bool);
    EXPECT_EQ(typeOf("Integer"), QMetaType::LongLong);
    EXPECT_EQ(typeOf("Int"), QMetaType::LongLong);
    EXPECT_EQ(typeOf("Double"), QMetaType::Double);
    EXPECT_EQ(typeOf("String"), QMetaType::QString);
    EXPECT_EQ(typeOf("Data"), QMetaType::QByteArray);
    EXPECT_EQ(typeOf("Date"), QMetaType::QDateTime);
    EXPECT_TRUE(restarted.boolForKey(QStringLiteral("Bool")));
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("Integer")), -9000000000);
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("Int")), 7);
    // 0.1 has no exact binary form. The comparison is exact, so the file must carry enough digits
    // to give back the very same double.
    EXPECT_EQ(restarted.doubleForKey(QStringLiteral("Double")), 0.1);
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("String")), QStringLiteral("\u00e9\r\n"));
    EXPECT_EQ(restarted.dataForKey(QStringLiteral("Data")), QByteArray("\0\xff", 2));
    EXPECT_EQ(restarted.objectForKey(QStringLiteral("Date")).toDateTime(), when);
    EXPECT_EQ(restarted.dictionaryForKey(QStringLiteral("Map")), nested);
}

TEST_F(UserDefaultsTest, FileIsPrivateAndWrittenOnEveryChange)
{
    UserDefaults defaults(filePath());
    EXPECT_FALSE(QFile::exists(filePath())) << "reading alone writes nothing";
    ASSERT_TRUE(defaults.setInteger(1, QStringLiteral("A")));
    EXPECT_EQ(mode(filePath()), 0600u);
    // The folder did not exist before the first write, so its mode is the one UserDefaults gave
    // it, not one set by the test.
    EXPECT_EQ(mode(QFileInfo(filePath()).absolutePath()), 0700u);
    EXPECT_EQ(PropertyList::readFile(filePath()),
              QVariant(QVariantMap{{QStringLiteral("A"), qint64(1)}}));

    ASSERT_TRUE(defaults.setObject(QVariant(), QStringLiteral("A"))); // removes
    // Removing the last key leaves a file with an empty dictionary; the file itself is not
    // deleted.
    EXPECT_EQ(PropertyList::readFile(filePath()), QVariant(QVariantMap()));
    EXPECT_EQ(mode(filePath()), 0600u);
}

TEST_F(UserDefaultsTest, RefusesWhatCannotBeStored)
{
    UserDefaults defaults(filePath());
    ASSERT_TRUE(defaults.setInteger(1, QStringLiteral("Kept")));
    // Taken after a good write, so that the refusals below can be shown to leave the file the same
    // byte for byte.
    const QByteArray before = contents(filePath());
    // Each case has a different reason to be refused: a type that property lists lack, and
    // characters that XML 1.0 cannot hold even when escaped, once in the value and once in the
    // key.
    const struct
    {
        const char *name;
        QVariant value;
        QString key;
    } cases[] = {
        {"a point", QVariant(QPoint(1, 2)), QStringLiteral("Point")},
        {"a control character", QVariant(QStringLiteral("\x01")), QStringLiteral("Text")},
        {"a key with a control character", QVariant(true), QStringLiteral("Bad\x02Key")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(defaults.setObject(c.value, c.key, &error));
        EXPECT_EQ(error.code, PropertyList::InvalidValueError);
        // A refused value is not kept in memory either, unlike a valid value whose write fails:
        // the next start could never see it.
        EXPECT_FALSE(defaults.objectForKey(c.key).isValid());
    }
    EXPECT_EQ(contents(filePath()), before);
    // A refused value does not stop later writes.
    EXPECT_TRUE(defaults.setInteger(2, QStringLiteral("Next")));
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheValueForThisRun)
{
    // A folder where the file should be: the write fails even for root.
    ASSERT_TRUE(QDir().mkpath(filePath()));
    UserDefaults defaults(filePath());
    Error error;
    // The result tells whether the change reached the disk, not whether it took effect: the getter
    // below already answers true.
    EXPECT_FALSE(defaults.setBool(true, QStringLiteral("Flag"), &error));
    EXPECT_EQ(error.code, PropertyList::FileError);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Flag")));
    EXPECT_TRUE(QFileInfo(filePath()).isDir());
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndTheDefaultsStartEmpty)
{
    // One text cut off inside a key, one well-formed list whose root is an array instead of a
    // dictionary, and one binary header of 8 bytes followed by 2 more, hence the length of 10.
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"not a property list", "<?xml version=\"1.0\"?><plist><dict><key>Cut"},
        {"not a dictionary", PropertyList::writeXml(QVariantList{1, 2})},
        {"binary garbage", QByteArray("bplist00\xff\xff", 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The copy from the round before must go first, or the checks below could pass on old
        // bytes.
        QFile::remove(filePath() + u".damaged");
        writeFile(c.content);
        // The capture has to exist before the instance, since the constructor loads the file and
        // logs the warning.
        testsupport::LogCapture log;
        UserDefaults defaults(filePath());
        EXPECT_TRUE(
            log.contains(u"Warning: The user defaults file \"" + filePath() + u"\" is damaged ("))
            << log.lines().join(u'\n').toStdString();
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("Cut")).isValid());
        EXPECT_EQ(contents(filePath() + u".damaged"), c.content);
        EXPECT_EQ(mode(filePath() + u".damaged"), 0600u);

        ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Fresh")));
        EXPECT_EQ(PropertyList::readFile(filePath()),
                  QVariant(QVariantMap{{QStringLiteral("Fresh"), true}}));
        // The copy still holds the damaged bytes after a write: saving new settings replaces the
        // main file and leaves the copy alone.
        EXPECT_EQ(contents(filePath() + u".damaged"), c.content);
    }
}

// What could not be read may hold every setting: it stays as it is, and this run's changes stay in
// memory.
TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> make;
    };
    std::vector<Case> cases{
        {"larger than a settings file can be",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Real settings stand at the start, and the resize adds zeros up to one byte past the
             // limit, the smallest size that is refused.
             file.write(PropertyList::writeXml(QVariantMap{{QStringLiteral("Kept"), true}}));
             // Sparse: no disk is spent on it.
             ASSERT_TRUE(file.resize(PropertyList::MaximumFileSize + 1));
         }},
        // Opening it would wait for a writer.
        {"a FIFO",
         [](const QString &path) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
    };
    // Root reads it anyway.
    if (::geteuid() != 0) {
        // With write permission alone the file cannot be read, but its folder still allows
        // replacing it. Nothing in the file system would stop an overwrite, so UserDefaults must
        // hold back by itself.
        cases.push_back({"without read permission", [](const QString &path) {
                             QFile file(path);
                             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                             file.write(PropertyList::writeXml(QVariantMap{}));
                             file.setPermissions(QFile::WriteOwner);
                         }});
    }
    // The contents cannot be compared here, since reading the FIFO would block and the last case
    // forbids reading. lstat opens nothing, and a file put in place by a rename shows up as
    // another inode.
    const auto identity = [](const QString &path) {
        struct stat info
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &info);
        return std::tuple(info.st_ino, info.st_mode, info.st_size, info.st_mtim.tv_nsec);
    };
    // The cases create the file themselves and need the folder to be there.
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(filePath());
        c.make(filePath());
        const auto before = identity(filePath());
        testsupport::LogCapture log;

        UserDefaults defaults(filePath());
        EXPECT_TRUE(log.contains(u"Warning: The user defaults file \"" + filePath()
                                 + u"\" cannot be read ("))
            << log.lines().join(u'\n').toStdString();
        Error error;
        EXPECT_FALSE(defaults.setBool(true, QStringLiteral("Flag"), &error));
        EXPECT_EQ(error.code, PropertyList::FileError);
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Flag")));
        // Removing a key is a change as well, so it fails in the same way while the file is locked
        // out.
        EXPECT_FALSE(defaults.removeObject(QStringLiteral("Flag")));
        EXPECT_FALSE(defaults.reload());

        EXPECT_EQ(identity(filePath()), before);
        // Unreadable is not the same as damaged: no copy is made, and the original stays where it
        // is.
        EXPECT_FALSE(QFileInfo::exists(filePath() + u".damaged"));
    }
}

TEST_F(UserDefaultsTest, ADamagedFileThatCannotBeKeptAsideIsNotReplaced)
{
    writeFile("damaged");
    // A folder where the copy should go makes keeping it fail, even for root.
    ASSERT_TRUE(QDir().mkpath(filePath() + u".damaged"));
    testsupport::LogCapture log;
    UserDefaults defaults(filePath());
    EXPECT_TRUE(log.contains(QStringLiteral("could not be kept aside")))
        << log.lines().join(u'\n').toStdString();

    Error error;
    // The main file holds the only copy of the damaged bytes, so the write is refused until they
    // are kept elsewhere.
    EXPECT_FALSE(defaults.setBool(true, QStringLiteral("Flag"), &error));
    EXPECT_EQ(error.code, PropertyList::FileError);
    EXPECT_EQ(contents(filePath()), QByteArray("damaged"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Flag")));

    // Once the copy can be made, it is made first, then the file is replaced.
    ASSERT_TRUE(QDir(filePath() + u".damaged").removeRecursively());
    // The same instance tries again on the next change; it need not be created anew or reloaded.
    ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Flag"), &error))
        << error.description().toStdString();
    EXPECT_EQ(contents(filePath() + u".damaged"), QByteArray("damaged"));
    EXPECT_EQ(PropertyList::readFile(filePath()),
              QVariant(QVariantMap{{QStringLiteral("Flag"), true}}));
}

TEST_F(UserDefaultsTest, ReloadReadsWhatAnotherInstanceWrote)
{
    UserDefaults first(filePath());
    // Opened before anything is written, so it has loaded no keys. The check after the first write
    // shows that it does not follow the file until reload is called.
    UserDefaults second(filePath());
    ASSERT_TRUE(first.setObject(QStringLiteral("one"), QStringLiteral("Name")));
    EXPECT_TRUE(second.stringForKey(QStringLiteral("Name")).isNull());
    EXPECT_TRUE(second.reload());
    EXPECT_EQ(second.stringForKey(QStringLiteral("Name")), QStringLiteral("one"));

    writeFile("damaged");
    testsupport::LogCapture log;
    Error error;
    EXPECT_FALSE(second.reload(&error));
    EXPECT_EQ(error.code, PropertyList::MalformedError);
    // A failed reload of a damaged file does not keep the values loaded earlier: "one" is gone and
    // the store is empty.
    EXPECT_TRUE(second.stringForKey(QStringLiteral("Name")).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: ")));
}

TEST_F(UserDefaultsTest, ConcurrentChangesAreAllKept)
{
    UserDefaults defaults(filePath());
    constexpr int Threads = 4;
    constexpr int KeysPerThread = 25;
    // QThread::create hands the thread to its caller, so the vector owns the threads and deletes
    // them at the end of the test.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        // The number t is captured by value because the loop changes it while threads run. The
        // store is captured by reference, which holds as long as every thread is waited for before
        // it goes.
        threads.emplace_back(QThread::create([&defaults, t] {
            for (int i = 0; i < KeysPerThread; ++i) {
                const QString key = QStringLiteral("Key %1.%2").arg(t).arg(i);
                // Each key gets its own number: thread 2 stores 2007 under "Key 2.7". With i below
                // 25, no two threads share a value, so a mix-up between keys would show.
                defaults.setInteger(t * 1000 + i, key);
                // The result is not used; the call makes reads run among the writes of the other
                // threads.
                defaults.integerForKey(key);
            }
        }));
        threads.back()->start();
    }
    // The threads must be finished before the file is read again, or late keys would be missing
    // from it.
    for (auto &thread : threads) {
        thread->wait();
    }
    UserDefaults restarted(filePath());
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < KeysPerThread; ++i) {
            const QString key = QStringLiteral("Key %1.%2").arg(t).arg(i);
            // Memory and file are checked apart: two writes that overtake each other could leave
            // an older state on disk while memory holds all 100 keys.
            EXPECT_EQ(defaults.integerForKey(key), t * 1000 + i);
            EXPECT_EQ(restarted.integerForKey(key), t * 1000 + i);
        }
    }
}

TEST(UserDefaultsStandard, IsOneInstanceInTheConfigFolder)
{
    const QString expected
        = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/Tamsel/defaults.plist";
    EXPECT_EQ(UserDefaults::standardFilePath(), expected);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    ASSERT_NE(defaults, nullptr);
    // A second call must give the same object, since two instances on one path would not see each
    // other's changes.
    EXPECT_EQ(defaults, UserDefaults::standardUserDefaults());
    EXPECT_EQ(defaults->filePath(), expected);
}

} // namespace
