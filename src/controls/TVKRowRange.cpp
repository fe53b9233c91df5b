/*
 * Converts a row range to a two-entry map and back, so that it can travel in a notification's user
 * info.
 */
#include "controls/TVKRowRange.h"

#include <QVariantMap>

namespace {

const QString kLocationKey = QStringLiteral("location");
const QString kLengthKey = QStringLiteral("length");

} // namespace

QVariant TVKRowRange::toVariant() const
{
    // The qint64 casts matter: fromVariant() accepts LongLong entries only.
    return QVariantMap{{kLocationKey, qint64(location)}, {kLengthKey, qint64(length)}};
}

std::optional<TVKRowRange> TVKRowRange::fromVariant(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    const QVariant location = map.value(kLocationKey);
    const QVariant length = map.value(kLengthKey);
    // A missing key gives an invalid variant and fails the type test; an extra key fails the size
    // test.
    if (map.size() != 2 || location.typeId() != QMetaType::LongLong
        || length.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return TVKRowRange{qsizetype(location.toLongLong()), qsizetype(length.toLongLong())};
}
