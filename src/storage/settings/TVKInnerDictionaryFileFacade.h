#pragma once

#include "storage/settings/TVKDictionaryFileFacade.h"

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
class TVKInnerDictionaryFileFacade : public TVKDictionaryFileFacade
{
public:
    // `uuid` must be longer than 2 characters (a broken invariant otherwise).
    TVKInnerDictionaryFileFacade(QObject *libraryWindowController, const QString &filename,
                                 const QString &uuid);
    ~TVKInnerDictionaryFileFacade() override;
    Q_DISABLE_COPY_MOVE(TVKInnerDictionaryFileFacade)

    const QString &uuid() const { return m_uuid; }

    // A copy of the inner dictionary (empty when absent), nothing on failure.
    std::optional<QVariantMap> innerDictionaryWithError(platform::Error *error) const;

    // The key of the inner dictionary.
    bool value(QVariant *value, const QString &key, platform::Error *error) const override;
    // Sets the key of the inner dictionary and writes the whole file back.
    bool setValue(const QVariant &value, const QString &key, platform::Error *error) const override;

private:
    QString m_uuid;
};
