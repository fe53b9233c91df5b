#pragma once

#include "storage/settings/TVKDictionaryFileFacade.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class TVKDictionaryFileWriter;

// Keys of one inner dictionary of a library's dictionary file: the file's top level maps a UUID
// string to an inner dictionary, and this facade reads and writes the one under `uuid`. Several
// installations so keep their own settings in one file; every write reads the whole file and
// carries the other inner dictionaries over untouched.
//
// An entry under `uuid` that is not a dictionary (only a hand-edited file holds one) reads as an
// empty inner dictionary, with a warning, so that this installation can still open the library
// with its default settings; the next write replaces the damaged entry, and only that entry.
//
// A file that exists but cannot be read as a dictionary (empty, damaged, of another shape) fails
// every access, unless the facade is made with UnreadableFile::StandIn: then the settings in
// memory stand in for it, from `defaults` (the values its readers take for absent keys) and what
// was written since; every key reads from them. The file is kept as it stands as long as no write
// changes a value from what is in effect; the first write that does replaces it with this
// installation's dictionary of the values written since. fileCouldNotBeRead() says so. A write of
// one of `heldWhileUnread` (a value that changes without the user, as the window's frame does when
// the window system places the window) is kept in memory only, and goes into the file with the
// next write that replaces it.
//
// Writes leave the main thread (TVKDictionaryFileWriter): a value set is taken in memory at once,
// every later read answers it, and the file is written on the settings thread, a burst of
// changes once. A value that the file does not take (a full or read-only disk, a folder that
// cannot be reached) stays in memory, unsaved: reads answer it, the next write that succeeds
// carries it, and saveUnsavedValuesWithError writes it at the library's close. A refusal the
// writes meet after they left is told through the refused-write handler, once until a write
// succeeds again.
class TVKInnerDictionaryFileFacade : public TVKDictionaryFileFacade
{
public:
    enum class UnreadableFile { Refused, StandIn };

    // How long the close, a move or a removal of the library waits for the writes under way.
    // They are small files, written within a second even while other programs load the disk; a
    // disk that takes longer does not answer.
    static constexpr double kWriteWaitSeconds = 5;

    // `uuid` must be longer than 2 characters (a broken invariant otherwise).
    TVKInnerDictionaryFileFacade(QObject *libraryWindowController, const QString &filename,
                                 const QString &uuid,
                                 UnreadableFile unreadableFile = UnreadableFile::Refused,
                                 const QVariantMap &defaults = {},
                                 const QStringList &heldWhileUnread = {});
    ~TVKInnerDictionaryFileFacade() override;
    Q_DISABLE_COPY_MOVE(TVKInnerDictionaryFileFacade)

    const QString &uuid() const { return m_uuid; }

    // A copy of the inner dictionary (empty when absent), nothing on failure.
    std::optional<QVariantMap> innerDictionaryWithError(platform::Error *error) const;

    // The key of the inner dictionary.
    bool value(QVariant *value, const QString &key, platform::Error *error) const override;
    // Sets the key of the inner dictionary, and the whole file is written back on the settings
    // thread. False, the value kept unsaved, when the file cannot be found or read now.
    bool setValue(const QVariant &value, const QString &key, platform::Error *error) const override;

    // UnreadableFile::StandIn: the last access found a file that cannot be read, kept as it
    // stands while the settings in memory stand in for it.
    bool fileCouldNotBeRead() const { return m_fileCouldNotBeRead; }

    // Values set that the file refused, kept in memory until a write takes them; the refusal has
    // been told (by the caller of a setValue that failed, or by the refused-write handler).
    bool hasUnsavedValues() const;
    // Waits for the writes under way (at most kWriteWaitSeconds), then writes what the file still
    // lacks and waits for that too: true once the file holds every value set. Main thread; for
    // the library's close and its Try Again, which tell a failure themselves.
    bool saveUnsavedValuesWithError(platform::Error *error) const;
    // Any thread: waits for the writes under way, at most `seconds`; false when one still runs.
    // For what must not meet a write: the library's folder moved or removed, its files put back.
    bool waitForWrites(double seconds = kWriteWaitSeconds) const;
    // `handler` runs on the main thread when a write that left it is refused, with the cause;
    // once, until a write succeeds again.
    void setRefusedWriteHandler(std::function<void(const platform::Error &error)> handler);

private:
    // A value set and not yet known to be in the file, and the number of the change that set it.
    struct Unwritten
    {
        QVariant value;
        quint64 change = 0;
    };

    // StandIn: whether the file at `url` is there and cannot be read as a dictionary; logs the
    // first time.
    bool standsUnreadable(const QString &url) const;
    // The inner dictionary as the file holds it, or will once the writes under way end.
    std::optional<QVariantMap> storedInnerDictionary(const QString &url,
                                                     platform::Error *error) const;
    // Hands the file with `key` set to `value` to the writer, with every unwritten value; a null
    // `key` writes the unwritten values alone.
    bool writeWith(const QString &key, const QVariant &value, platform::Error *error) const;
    // Keeps `value` as set, unwritten, for the file that refused it now.
    void keepRefused(const QString &key, const QVariant &value) const;
    // Takes the writer's outcome, if its writes ended: what they wrote is no longer kept, and a
    // refusal is answered, and kept to be told unless one was told before.
    platform::Error takeWriteOutcome() const;
    // When the writes have ended: tells the refusal to be told.
    void tellRefusal() const;

    QString m_uuid;
    UnreadableFile m_unreadableFile;
    QVariantMap m_defaults;
    QStringList m_heldWhileUnread;
    // What was written of `m_heldWhileUnread` while the file could not be read.
    mutable QVariantMap m_standIn;
    mutable bool m_fileCouldNotBeRead = false;
    std::unique_ptr<TVKDictionaryFileWriter> m_writer;
    // Key -> the values set that the file may not hold yet: handed to the writer, or refused.
    mutable QHash<QString, Unwritten> m_unwritten;
    mutable quint64 m_changes = 0;
    mutable bool m_refused = false;
    mutable std::optional<platform::Error> m_untoldRefusal;
    std::function<void(const platform::Error &error)> m_refusedWriteHandler;
};
