#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// Writes one settings file off the main thread. Writing a library's preferences.plist syncs it to
// disk, which takes 6 to 49 ms and, while other programs write, 180 to 666 ms (measured): on the
// main thread every column resize, header click or divider drag froze the window that long.
//
// The writes of all writers run one after another on one thread of their own, so that a file
// never has two writers at once, and each file's writes end in the order they were asked for. A
// write asked for while an earlier one of the same file is still queued replaces it: a burst of
// changes is written once, with the latest content. Each write is atomic
// (TVKDictionaryFileHelper::writeFile).
//
// The main thread asks for writes, reads the content being written and takes the outcome; any
// thread may wait for the writes. What is queued is written even after the writer is gone, and
// the program does not end before it is (the queue is drained when the application object goes).
class TVKDictionaryFileWriter
{
public:
    // How the writes under way ended, once none is queued or running.
    struct Outcome
    {
        // The tag of the last write, which carried the latest content.
        quint64 tag = 0;
        // Null when that write succeeded.
        platform::Error error;
    };

    TVKDictionaryFileWriter();
    // Does not wait: what is queued is still written.
    ~TVKDictionaryFileWriter();
    TVKDictionaryFileWriter(const TVKDictionaryFileWriter &) = delete;
    TVKDictionaryFileWriter &operator=(const TVKDictionaryFileWriter &) = delete;

    // Main thread. Writes `root` to `path` after the writes begun before; `tag` comes back in the
    // outcome of the writes, so that the caller knows which of its changes a write carried.
    void write(const QString &path, const QVariantMap &root, quint64 tag);

    // Main thread. The content of the last write while it is queued or being written: what the
    // file holds once it is written. Nothing once the writes have ended, however they ended.
    std::optional<QVariantMap> contentBeingWritten() const;

    // Any thread. Waits until no write is queued or running, at most `seconds`; false when one
    // still is.
    bool waitForWrites(double seconds) const;

    // Main thread. The outcome of the writes that ended since the last call; nothing while a
    // write is queued or running, or when none ended since.
    std::optional<Outcome> takeOutcome();

    // Main thread. `handler` runs on the main thread, at a later turn of its event loop, each
    // time the writes have ended; never once this writer is gone.
    void setWritesEndedHandler(std::function<void()> handler);

    // Any thread: whether a write of any writer is queued or running.
    static bool anyWritesUnderWay();

    // For tests: `hook` runs on the writing thread before each write, with the file's path.
    static void setBeforeWriteHookForTesting(std::function<void(const QString &path)> hook);
    // For tests: `hook` runs on the waiting thread when waitForWrites begins to wait.
    static void setWaitHookForTesting(std::function<void()> hook);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
