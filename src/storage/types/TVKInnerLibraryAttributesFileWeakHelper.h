#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <optional>

// The declarations of a library's custom attributes, in "attributes.plist": an array of
// dictionaries {"uuid": the attribute's UUID in canonical text, "type": the type identifier of
// its plug-in, "name": its display name}, in the order in which they were added. The attribute's
// values live in items.sqlite3 under a column named by the UUID string.
//
// A one-operation helper: made for one call and dropped after it. Every operation reads the file
// afresh; nothing is kept between calls, so two helpers (or a helper and the migration) never see
// different declarations. A missing file is created holding an empty array by the first read.
//
// Damaged entries are tolerated: every reader skips them (logged each time through
// "UnlikelyContinue(%s): %@") and every writer except removeAllAttributesWithError keeps them in
// the file, so a hand-edited file loses nothing that a person could still repair. Skipped are:
// elements that are not dictionaries ("not dict"), a "uuid" that is missing or not a string
// ("not uuid str"), and a "uuid" that is not a UUID string or a "type" or "name" that is missing
// or not a string ("nil uuid, type, or name"). A UUID that two entries share (in any spelling)
// names one items column: the first entry in file order is the attribute, the later ones are
// skipped with a warning.
//
// A file whose top level is not an array, or that cannot be read, is never replaced by reading or
// adding: those fail and leave it as it is.
//
// Failures are logged ("Error(%s): %@") and answered with false; `error` is cleared and receives
// what failed: locating the library folder, reading the file or writing it. Main thread.
class TVKInnerLibraryAttributesFileWeakHelper final : public TVKInnerLibraryHelper
{
public:
    static inline const QString kAttributesFileName = QStringLiteral("attributes.plist");
    static inline const QString kUuidKey = QStringLiteral("uuid");
    static inline const QString kTypeKey = QStringLiteral("type");
    static inline const QString kNameKey = QStringLiteral("name");

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryAttributesFileWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryAttributesFileWeakHelper)

    // attributeUuids:types:names:error: — the valid entries as three parallel lists sorted by
    // name in the program's collation, platform::Collation (entries of equal names keep their
    // file order). Each out-parameter may be null; on failure none is touched.
    bool attributeUuids(QList<QUuid> *uuids, QStringList *types, QStringList *names,
                        platform::Error *error) const;

    // addAttributesWithUuids:types:names:error: — appends one entry per position, in order.
    // Lists of unequal counts ("count mismatch") and a null UUID ("invalid uuid class") are
    // broken invariants.
    bool addAttributesWithUuids(const QList<QUuid> &uuids, const QStringList &types,
                                const QStringList &names, platform::Error *error) const;

    // removeAllAttributesWithError: — writes an empty array.
    bool removeAllAttributesWithError(platform::Error *error) const;

    // removeAttributesWithUuids:error: — removes every entry whose "uuid" names one of `uuids`
    // and keeps all others, damaged ones included; the file is written back even when nothing
    // matched.
    bool removeAttributesWithUuids(const QList<QUuid> &uuids, platform::Error *error) const;

    // The steps of the operations above.
    // arrayFromAttributesFileWithError: — the file's array; nothing on failure.
    std::optional<QVariantList> arrayFromAttributesFileWithError(platform::Error *error) const;
    // writeArrayToAttributesFile:error: — replaces the file's content atomically.
    bool writeArrayToAttributesFile(const QVariantList &array, platform::Error *error) const;
    // attributesFileUrlWithError: — the path of attributes.plist; a null QString, logged "Unable
    // to obtain attributes file URL.", when the library folder cannot be located.
    QString attributesFileUrlWithError(platform::Error *error) const;
};
