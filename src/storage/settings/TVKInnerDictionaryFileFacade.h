#pragma once

#include "storage/settings/TVKDictionaryFileFacade.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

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
class TVKInnerDictionaryFileFacade : public TVKDictionaryFileFacade
{
public:
    enum class UnreadableFile { Refused, StandIn };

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
    // Sets the key of the inner dictionary and writes the whole file back.
    bool setValue(const QVariant &value, const QString &key, platform::Error *error) const override;

    // UnreadableFile::StandIn: the last access found a file that cannot be read, kept as it
    // stands while the settings in memory stand in for it.
    bool fileCouldNotBeRead() const { return m_fileCouldNotBeRead; }

private:
    // StandIn: whether the file at `url` is there and cannot be read as a dictionary; logs the
    // first time.
    bool standsUnreadable(const QString &url) const;

    QString m_uuid;
    UnreadableFile m_unreadableFile;
    QVariantMap m_defaults;
    QStringList m_heldWhileUnread;
    // What was written of `m_heldWhileUnread` while the file could not be read.
    mutable QVariantMap m_standIn;
    mutable bool m_fileCouldNotBeRead = false;
};
