#pragma once

// What the storage benchmarks share: a library folder of their own with a small controller that
// gives storage its file locations, wall-clock and processor timing of one run, and the baselines'
// reading of raw SQLite rows.

#include "platform/Error.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace benchlibrary {

class WindowController final : public TVKLibraryWindowControllerInterface
{
public:
    explicit WindowController(const QString &folder) : m_folder(folder) { }
    QString urlForFile(const QString &fileName, platform::Error *) override
    {
        return m_folder + u'/' + fileName;
    }

private:
    QString m_folder;
};

class InnerLibraryController final
    : public QObject
    , public TVKInnerLibraryControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)

public:
    explicit InnerLibraryController(const QString &folder) : m_windowController(folder) { }
    TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const override
    {
        return const_cast<WindowController *>(&m_windowController);
    }
    platform::UndoManager *undoManager() const override { return nullptr; }
    void refreshValuesOfExistingTextFieldsInRightPane() override { }
    // A failure that would alert the user makes the measurement meaningless.
    void genericShouldNotHaveOccurredModalAlert() override
    {
        std::fputs("benchmark: storage reported a failure\n", stderr);
        std::abort();
    }

private:
    WindowController m_windowController;
};

// A library folder of its own with its controller.
struct Library
{
    QTemporaryDir folder;
    InnerLibraryController controller{folder.path()};

    QString path(const QString &name) const { return folder.filePath(name); }
};

// Wall-clock and processor seconds of the runs added so far.
struct Times
{
    double wall = 0;
    double cpu = 0;
};

inline double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template<typename Work>
void addTimes(Times *times, Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processorSeconds();
    work();
    times->cpu += processorSeconds() - cpuStart;
    times->wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A text column of the current row as our items file reads it: the UTF-8 that SQLite stores,
// converted once by Qt. Asking SQLite for UTF-16 instead makes it convert every text into a
// buffer of its own first. NULL reads as a null string.
inline QString columnText(sqlite3_stmt *ps, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(ps, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(ps, column)) : QString();
}

// A file date that differs from item to item.
inline QDateTime fileDate(int i)
{
    return QDateTime::fromMSecsSinceEpoch(1600000000000 + qint64(i) * 61001, QTimeZone::utc());
}

// Points the program's folders ($XDG_CONFIG_HOME and the others, $HOME) into folders of `base`,
// owner-only: a benchmark that opens a library window leaves the user's files alone. Before the
// application object exists.
inline void useTemporaryHome(const QTemporaryDir &base)
{
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString folder = base.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
}

} // namespace benchlibrary
