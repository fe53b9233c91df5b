#pragma once

// Small file trees for the tests of the file-system helper groups.

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace filetree {

inline void writeFile(const QString &path, const QByteArray &contents = QByteArray("x"))
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void makeLink(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
              0);
}

inline void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// A private folder per test; the platform's test hooks are cleared after each test.
class Fixture : public testing::Test
{
protected:
    void TearDown() override { platform::FileSystem::setTestHooks({}); }

    QString path(const QString &relative) const { return m_folder.path() + u'/' + relative; }
    QString root() const { return m_folder.path(); }

    QTemporaryDir m_folder{testsupport::processTemporaryFolder() + u"/storage-fs-XXXXXX"};
};

} // namespace filetree
