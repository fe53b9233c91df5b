/*
 * Turns each message into one line, prints it to standard error and passes it to the registered
 * handlers. The formatting functions add a prefix naming the caller and end in write(), which does
 * all the output; the fatal ones abort after it returns. Handlers sit in one process-wide table
 * behind a mutex, and a ScopedCapture owns its entry from construction to destruction.
 */
#include "platform/Log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QRecursiveMutex>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace platform::Log {

namespace {

struct Captures
{
    // Recursive because handlers run with it held: one that logs re-enters write() on the same
    // thread, which would deadlock on a plain mutex.
    QRecursiveMutex mutex;
    int nextId = 1;
    std::map<int, std::function<void(const QString &)>> handlers;
};

Captures &captures()
{
    // Built on first use, so logging during static initialisation in another source file finds it
    // ready.
    static Captures instance;
    return instance;
}

QString fileName(const char *path)
{
    return QFileInfo(QString::fromUtf8(path)).fileName();
}

} // namespace

void write(const QString &line)
{
    const QByteArray stamp
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    const QByteArray text = line.toUtf8();
    std::fprintf(stderr, "%s Tamsel[%d] %s\n", stamp.constData(), int(getpid()), text.constData());
    std::fflush(stderr);

    Captures &c = captures();
    QMutexLocker locker(&c.mutex);
    // Handlers run in id order, so oldest capture first, and get the line without stamp or process
    // id.
    for (const auto &[id, handler] : c.handlers) {
        handler(line);
    }
}

void error(const char *signature, const QString &message)
{
    write(u"Error(" + QString::fromUtf8(signature) + u"): " + message);
}

void warning(const char *signature, const QString &message)
{
    // Goes through error(), giving "Error(f): Warning: m" for signature f and message m.
    error(signature, u"Warning: " + message);
}

void info(const char *signature, const QString &message)
{
    write(u"Info(" + QString::fromUtf8(signature) + u"): " + message);
}

void unlikelyContinue(const char *signature, const QString &message)
{
    write(u"UnlikelyContinue(" + QString::fromUtf8(signature) + u"): " + message);
}

void assertFailed(const char *signature, int line, const QString &message)
{
    write(u"QLMAssert failed (" + QString::fromUtf8(signature) + u", " + QString::number(line)
          + u"): " + message);
    std::abort();
}

void crash(const char *signature, int line, const QString &message)
{
    write(u"QLMCrash crashed app (" + QString::fromUtf8(signature) + u", " + QString::number(line)
          + u"): " + message);
    std::abort();
}

void qlmLog(const char *file, int line, const QString &message)
{
    write(u"qlm_log(" + fileName(file) + u":" + QString::number(line) + u"): " + message);
}

void qlmAssertFailed(const char *file, int line, const QString &message)
{
    write(u"qlm_assert(" + fileName(file) + u":" + QString::number(line) + u"): " + message);
    std::abort();
}

ScopedCapture::ScopedCapture(std::function<void(const QString &line)> handler)
{
    Captures &c = captures();
    QMutexLocker locker(&c.mutex);
    m_id = c.nextId++;
    c.handlers.emplace(m_id, std::move(handler));
}

ScopedCapture::~ScopedCapture()
{
    Captures &c = captures();
    // Waits for a write() in progress on another thread, so the handler is not called after
    // destruction.
    QMutexLocker locker(&c.mutex);
    c.handlers.erase(m_id);
}

} // namespace platform::Log
