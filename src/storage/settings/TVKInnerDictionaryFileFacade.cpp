#include "storage/settings/TVKInnerDictionaryFileFacade.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/ValueEquality.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

using namespace Qt::StringLiterals;

TVKInnerDictionaryFileFacade::TVKInnerDictionaryFileFacade(
    QObject *libraryWindowController, const QString &filename, const QString &uuid,
    UnreadableFile unreadableFile, const QVariantMap &defaults, const QStringList &heldWhileUnread)
    : TVKDictionaryFileFacade(libraryWindowController, filename)
    , m_uuid(uuid)
    , m_unreadableFile(unreadableFile)
    , m_defaults(defaults)
    , m_heldWhileUnread(heldWhileUnread)
{
    QLM_ASSERT(uuid.size() > 2, u"fail"_s);
}

TVKInnerDictionaryFileFacade::~TVKInnerDictionaryFileFacade() = default;

bool TVKInnerDictionaryFileFacade::standsUnreadable(const QString &url) const
{
    // Only a regular file's content stands unread: a folder, a link or a pipe in its place is
    // refused by every access, as it is by the opening's look.
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(url, platform::FileSystem::Links::DontFollow, nullptr);
    if (m_unreadableFile != UnreadableFile::StandIn || !facts || !facts->isRegular()) {
        m_fileCouldNotBeRead = false;
        return false;
    }
    platform::Error readError;
    if (platform::PropertyList::readFile(url, &readError).typeId() == QMetaType::QVariantMap) {
        // Put right meanwhile, by hand or by another installation.
        m_fileCouldNotBeRead = false;
        m_standIn.clear();
        return false;
    }
    if (!m_fileCouldNotBeRead) {
        QLM_WARNING(u"The file "_s + url + u" cannot be read ("_s + readError.description()
                    + u"). The default settings stand in for it, and it is kept as it is until a "
                      u"setting changes."_s);
    }
    m_fileCouldNotBeRead = true;
    return true;
}

std::optional<QVariantMap>
TVKInnerDictionaryFileFacade::innerDictionaryWithError(platform::Error *error) const
{
    if (m_unreadableFile == UnreadableFile::StandIn) {
        const QString url = fileUrlWithError(error);
        if (url.isEmpty()) {
            return std::nullopt;
        }
        if (standsUnreadable(url)) {
            QVariantMap inner = m_defaults;
            for (auto it = m_standIn.cbegin(); it != m_standIn.cend(); ++it) {
                inner.insert(it.key(), it.value());
            }
            return inner;
        }
    }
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
    if (m_unreadableFile == UnreadableFile::StandIn && value.isValid()) {
        const QString url = fileUrlWithError(error);
        if (url.isEmpty()) {
            return false;
        }
        if (standsUnreadable(url)) {
            const QVariant inEffect
                = m_standIn.contains(key) ? m_standIn.value(key) : m_defaults.value(key);
            if (inEffect.isValid() && platform::ValueEquality::isEqual(inEffect, value)) {
                // No change: the file stays as it stands.
                return true;
            }
            if (m_heldWhileUnread.contains(key)) {
                m_standIn.insert(key, value);
                return true;
            }
            QVariantMap written = m_standIn;
            written.insert(key, value);
            if (!TVKDictionaryFileHelper::writeFile(url, QVariantMap{{m_uuid, written}}, error)) {
                QLM_ERROR(u"Unable to write new dictionary to URL: "_s + url);
                return false;
            }
            QLM_WARNING(u"The file "_s + url
                        + u" that could not be read is replaced by the settings changed since."_s);
            m_standIn.clear();
            m_fileCouldNotBeRead = false;
            return true;
        }
    }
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
