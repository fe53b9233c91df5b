#pragma once

// A library folder in a temporary directory for the import worker and the import run, with the
// two controllers that storage's helpers ask for file locations. The folder can be renamed while
// a run goes on, as a user may rename an open library.

#include "platform/Error.h"
#include "storage/LibraryFolderFixture.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace importtest {

// Locates files inside its folder, which a test may change (from the main thread, while the run's
// thread asks: hence the lock, as the library window's folder tracker has).
class TestLibraryWindowController final : public TVKLibraryWindowControllerInterface
{
public:
    explicit TestLibraryWindowController(const QString &folder) : m_folder(folder) { }

    QString urlForFile(const QString &fileName, platform::Error *error) override
    {
        Q_UNUSED(error);
        const QMutexLocker locker(&m_lock);
        return m_folder + u'/' + fileName;
    }
    void setFolder(const QString &folder)
    {
        const QMutexLocker locker(&m_lock);
        m_folder = folder;
    }

private:
    QMutex m_lock;
    QString m_folder;
};

// The inner library controller of storage's library folder fixture.
using TestInnerLibraryController = libraryfolder::TestInnerLibraryController;

// A temporary folder holding a library folder "Library.tqlib" and room for the user's files.
class ImportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    }

    QString libraryFolder() const { return m_root.path() + QStringLiteral("/Library.tqlib"); }
    // A path under the temporary folder.
    QString path(const QString &relative) const { return m_root.path() + u'/' + relative; }
    // A file with `content` at `relative`, its folders made; its path.
    QString makeFile(const QString &relative, const QByteArray &content = "content")
    {
        const QString file = path(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return file;
    }
    QObject *controller() const { return m_controller.get(); }

    QTemporaryDir m_root{testsupport::processTemporaryFolder() + QStringLiteral("/Import-XXXXXX")};
    TestLibraryWindowController m_windowController{libraryFolder()};
    std::unique_ptr<TestInnerLibraryController> m_controller
        = std::make_unique<TestInnerLibraryController>(&m_windowController);
    testsupport::LogCapture m_log;
};

} // namespace importtest
