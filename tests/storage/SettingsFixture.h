#pragma once

// A library folder for the tests of the settings files, with a window controller that finds the
// folder again through its bookmark data on every call (so it follows a folder that is moved, as
// the real one does through its folder tracker) and an inner library controller in front of it.

#include "platform/Bookmark.h"
#include "platform/Error.h"
#include "platform/PropertyList.h"
#include "storage/LibraryFolderFixture.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/settings/TVKLibraryRegistryFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace settingsfixture {

inline const QString kThisInstallation = QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
inline const QString kOtherInstallation = QStringLiteral("99999999-8888-7777-6666-555555555555");

class TestLibraryWindowController final
    : public QObject
    , public TVKLibraryWindowControllerInterface
    , public TVKLibraryPreferencesFileFacadeProvider
{
    Q_OBJECT

public:
    explicit TestLibraryWindowController(const QString &folder)
        : m_folderData(UrlBookmarkData::bookmarkDataWithError(folder, nullptr))
    {
    }

    QString urlForFile(const QString &fileName, platform::Error *error) override
    {
        QByteArray renewed;
        const QString folder = UrlBookmarkData::urlFromBookmarkData(m_folderData, &renewed, error);
        if (folder.isEmpty()) {
            return {};
        }
        if (!renewed.isNull()) {
            m_folderData = renewed;
        }
        return folder + u'/' + fileName;
    }

    const TVKLibraryPreferencesFileFacade *libraryPreferencesFileFacade() const override
    {
        return preferences.get();
    }

    std::unique_ptr<TVKLibraryPreferencesFileFacade> preferences;

private:
    QByteArray m_folderData;
};

// The inner library controller of storage's library folder fixture, which counts generic alerts.
using TestInnerLibraryController = libraryfolder::TestInnerLibraryController;

using testsupport::NoRoomForWrites;

// The ways in which a file that reads fine refuses to be written: no room for writes, and, where
// the tests do not run as root (who writes it anyway), a read-only file. Each begins with the
// file's path and ends when its guard goes.
struct RefusedWrite
{
    const char *name;
    std::function<std::shared_ptr<void>(const QString &path)> begin;
};

inline std::vector<RefusedWrite> waysToRefuseWrites()
{
    std::vector<RefusedWrite> ways{
        {"no room for writes",
         [](const QString &) {
             return std::shared_ptr<void>(std::make_shared<NoRoomForWrites>());
         }},
    };
    if (::geteuid() != 0) {
        ways.push_back({"a read-only file", [](const QString &path) {
                            QFile::setPermissions(path, QFile::ReadOwner);
                            return std::shared_ptr<void>(nullptr, [path](void *) {
                                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
                            });
                        }});
    }
    return ways;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A library folder "Library.tqlib" in a private folder per test.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(libraryFolder()));
        m_windowController = std::make_unique<TestLibraryWindowController>(libraryFolder());
        m_windowController->preferences = std::make_unique<TVKLibraryPreferencesFileFacade>(
            m_windowController.get(), kThisInstallation);
        m_innerController = std::make_unique<TestInnerLibraryController>(m_windowController.get());
    }

    QString libraryFolder() const { return m_root.path() + u"/Library.tqlib"; }
    QString filePath(const QString &fileName) const { return libraryFolder() + u'/' + fileName; }
    QString rootPath(const QString &relative) const { return m_root.path() + u'/' + relative; }

    QVariant readPlist(const QString &fileName) const
    {
        return platform::PropertyList::readFile(filePath(fileName));
    }
    void writePlist(const QString &fileName, const QVariant &value) const
    {
        ASSERT_TRUE(platform::PropertyList::writeFile(filePath(fileName), value));
    }

    const TVKLibraryPreferencesFileFacade &preferences() const
    {
        return *m_windowController->preferences;
    }

    QTemporaryDir m_root{testsupport::processTemporaryFolder() + u"/settings-XXXXXX"};
    std::unique_ptr<TestLibraryWindowController> m_windowController;
    std::unique_ptr<TestInnerLibraryController> m_innerController;
    testsupport::LogCapture m_log;
};

// Library folders anywhere on disk and the app-level folder of the registry files, which every
// test of the process shares: each test starts and ends without the two registry files.
class RegistryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_appLevelFolder = FileManagerAppSupportFolder::appSupportAppLevelFolderWithError(nullptr);
        ASSERT_FALSE(m_appLevelFolder.isEmpty());
        removeRegistryFiles();
    }
    void TearDown() override
    {
        platform::Bookmark::setCreationRefusedForTesting(false);
        TVKLibraryRegistryFile::setStartAccessingForTesting({});
        removeRegistryFiles();
    }

    void removeRegistryFiles() const
    {
        for (const char *name : {"startup-libraries", "file-libraries"}) {
            const QString path = appLevelFile(QString::fromLatin1(name));
            if (QFileInfo(path).isDir()) {
                QDir(path).removeRecursively();
            } else {
                QFile::remove(path);
            }
        }
    }

    QString appLevelFile(const QString &name) const { return m_appLevelFolder + u'/' + name; }
    QString rootPath(const QString &relative) const { return m_root.path() + u'/' + relative; }

    // A library folder `folderName` under the test's folder, named `name` in its info.plist
    // (no info.plist for a null name).
    QString makeLibrary(const QString &folderName, const QString &name = {}) const
    {
        const QString folder = rootPath(folderName);
        QDir().mkpath(folder);
        if (!name.isNull()) {
            setLibraryName(folder, name);
        }
        return folder;
    }
    static void setLibraryName(const QString &folder, const QString &name)
    {
        platform::PropertyList::writeFile(folder + u"/info.plist",
                                          QVariantMap{{QStringLiteral("name"), name}});
    }
    static QByteArray dataFor(const QString &folder) { return platform::Bookmark::create(folder); }
    // Where `data` leads now; empty when nowhere. `isStale` (may be null) says whether it is.
    static QString resolved(const QByteArray &data, bool *isStale = nullptr)
    {
        const std::optional<platform::Bookmark::Resolution> resolution
            = platform::Bookmark::resolve(data);
        if (isStale) {
            *isStale = resolution && resolution->isStale;
        }
        return resolution ? resolution->path : QString();
    }

    QVariant readAppLevelFile(const QString &name) const
    {
        return platform::PropertyList::readFile(appLevelFile(name));
    }
    void writeAppLevelFile(const QString &name, const QVariantList &entries) const
    {
        ASSERT_TRUE(platform::PropertyList::writeFile(appLevelFile(name), entries));
    }

    QTemporaryDir m_root{testsupport::processTemporaryFolder() + u"/registry-XXXXXX"};
    QString m_appLevelFolder;
    testsupport::LogCapture m_log;
};

} // namespace settingsfixture
