#pragma once

#include "platform/Error.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TVKItem;

// The work of a relocation by last known file name, without its sheet: it reads the chosen folder
// once (leaving out the system's locations), indexes the files by name, and points each item whose
// last known file name is found there at that file, in batches of 50, storing the bookmarks of a
// batch in one insert.
//
// A name found once is taken. A name found several times is taken only for the one file whose
// size and modification date are the item's last known ones; otherwise the item is left as it is
// and counted as ambiguous, since tying it to another file of the same name would have a later
// name sync rename the wrong file.
//
// It runs on the thread that calls run() and never changes an item there: the changes of each
// batch go to `apply`, which the caller runs on the main thread in batch order. Texts go to
// `showText`. Both may be called from the running thread.
class TVKRelocationByNameWorker final
{
public:
    static constexpr std::size_t kBatchSize = 50;
    // A text about the reading is shown at most this often; the last count always.
    static constexpr int kReadingTextIntervalMs = 250;

    enum class Outcome { Done, Canceled, Failed };

    struct Callbacks
    {
        std::function<void(const QString &text)> showText;
        std::function<void(std::function<void()> change)> apply;
    };

    // `innerLibraryController` locates the library's files (storage's helpers); `canceled` may
    // be null. The worker shares the flag, since its sheet may go while the worker still runs.
    TVKRelocationByNameWorker(QObject *innerLibraryController, QString folder,
                              std::vector<TVKItem *> items,
                              std::shared_ptr<const std::atomic<bool>> canceled,
                              Callbacks callbacks);
    ~TVKRelocationByNameWorker();
    TVKRelocationByNameWorker(const TVKRelocationByNameWorker &) = delete;
    TVKRelocationByNameWorker &operator=(const TVKRelocationByNameWorker &) = delete;

    // Failures are logged, and described by failure() for the caller's alert.
    Outcome run();

    // What failed, after run() answered Failed: the chosen folder could not be read, a file found
    // there could not be read, or the library's bookmarks.sqlite3 could not be written.
    struct Failure
    {
        enum class Step { ReadingFolder, ReadingFile, RecordingInLibrary };
        Step step = Step::RecordingInLibrary;
        QString path;
        platform::Error error;
    };
    const Failure &failure() const { return m_failure; }

    // Items left alone because several files carry their name and none, or more than one, has
    // their last known size and modification date.
    quint64 ambiguousCount() const { return m_ambiguous; }
    quint64 relocatedCount() const { return m_relocated; }

    // Tests: the pause before the second try of a failed insert (0.1 s).
    static void setInsertRetryDelayForTesting(double seconds);

private:
    struct Private;
    std::unique_ptr<Private> d;
    Failure m_failure;
    quint64 m_ambiguous = 0;
    quint64 m_relocated = 0;
};
