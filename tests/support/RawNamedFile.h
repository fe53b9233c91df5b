#pragma once

// An empty file whose path is given as bytes, as the file system keeps names, so that a name need
// not be valid UTF-8; made with the folders before it that were missing, and all of them removed
// again when it goes (QDir::removeRecursively decodes names and cannot reach such a file, which
// would keep a test's temporary folder from being removed).

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class RawNamedFile
{
public:
    explicit RawNamedFile(const QByteArray &path) : m_path(path)
    {
        for (qsizetype slash = path.indexOf('/', 1); slash > 0;
             slash = path.indexOf('/', slash + 1)) {
            const QByteArray folder = path.left(slash);
            if (::mkdir(folder.constData(), 0700) == 0) {
                m_madeFolders.prepend(folder);
            }
        }
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        m_valid = fd >= 0;
        if (m_valid) {
            ::close(fd);
        }
    }
    ~RawNamedFile()
    {
        ::unlink(m_path.constData());
        for (const QByteArray &folder : m_madeFolders) {
            ::rmdir(folder.constData());
        }
    }
    RawNamedFile(const RawNamedFile &) = delete;
    RawNamedFile &operator=(const RawNamedFile &) = delete;

    bool isValid() const { return m_valid; }

private:
    QByteArray m_path;
    // Innermost first.
    QList<QByteArray> m_madeFolders;
    bool m_valid = false;
};

} // namespace testsupport
