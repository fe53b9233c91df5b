#include "storage/settings/TVKInnerDictionaryFileFacade.h"

#include "platform/Log.h"

using namespace Qt::StringLiterals;

TVKInnerDictionaryFileFacade::TVKInnerDictionaryFileFacade(QObject *libraryWindowController,
                                                           const QString &filename,
                                                           const QString &uuid)
    : TVKDictionaryFileFacade(libraryWindowController, filename), m_uuid(uuid)
{
    QLM_ASSERT(uuid.size() > 2, u"fail"_s);
}

TVKInnerDictionaryFileFacade::~TVKInnerDictionaryFileFacade() = default;

std::optional<QVariantMap>
TVKInnerDictionaryFileFacade::innerDictionaryWithError(platform::Error *error) const
{
    QVariant inner;
    if (!TVKDictionaryFileFacade::value(&inner, m_uuid, error)) {
        QLM_ERROR(u"Unable to obtain inner dictionary"_s);
        return std::nullopt;
    }
    if (!inner.isValid()) {
        return QVariantMap();
    }
    if (inner.typeId() != QMetaType::QVariantMap) {
        QLM_WARNING(u"Invalid inner dictionary for " + m_uuid + u" in " + filename()
                    + u". Using an empty one.");
        return QVariantMap();
    }
    return inner.toMap();
}

bool TVKInnerDictionaryFileFacade::value(QVariant *value, const QString &key,
                                         platform::Error *error) const
{
    const std::optional<QVariantMap> inner = innerDictionaryWithError(error);
    if (!inner) {
        QLM_ERROR(u"Unable to obtain inner dictionary"_s);
        return false;
    }
    QLM_ASSERT(value, u"value pointer expected"_s);
    *value = inner->value(key);
    return true;
}

bool TVKInnerDictionaryFileFacade::setValue(const QVariant &value, const QString &key,
                                            platform::Error *error) const
{
    std::optional<QVariantMap> inner = innerDictionaryWithError(error);
    if (!inner) {
        QLM_ERROR(u"Unable to obtain inner dictionary"_s);
        return false;
    }
    // A nil value is refused before the file is touched, as the base class refuses it.
    if (!value.isValid()) {
        QLM_ERROR(u"Unable to store a nil value for key: " + key);
        return false;
    }
    inner->insert(key, value);
    return TVKDictionaryFileFacade::setValue(*inner, m_uuid, error);
}
