#include "storage/settings/TVKDictionaryFileHelper.h"

#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QVariantMap>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<QVariantMap> readDictionary(const QString &path, platform::Error *error)
{
    platform::Error failure;
    const QVariant root = platform::PropertyList::readFile(path, &failure);
    if (root.typeId() != QMetaType::QVariantMap) {
        if (failure.isNull()) {
            failure = platform::Error{platform::ErrorDomain::Platform,
                                      platform::PropertyList::MalformedError,
                                      u"The top level of \""_s + path + u"\" is no dictionary."_s,
                                      {}};
        }
        platform::setError(error, failure);
        return std::nullopt;
    }
    return root.toMap();
}

} // namespace

bool TVKDictionaryFileHelper::somethingExistsAtPath(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool TVKDictionaryFileHelper::value(QVariant *value, const QString &key,
                                    const QString &dictionaryFile, platform::Error *error,
                                    MissingFile missingFile)
{
    QLM_ASSERT(value, u"value pointer expected"_s);
    platform::setError(error, {});
    if (somethingExistsAtPath(dictionaryFile)) {
        const std::optional<QVariantMap> dictionary = readDictionary(dictionaryFile, error);
        if (!dictionary) {
            QLM_ERROR(u"Unable to read dictionary from file at URL: " + dictionaryFile);
            return false;
        }
        *value = dictionary->value(key);
        return true;
    }
    if (missingFile == MissingFile::Create
        && !platform::PropertyList::writeFile(dictionaryFile, QVariantMap(), error)) {
        QLM_ERROR(u"Unable to write out empty dictionary to URL: " + dictionaryFile);
        return false;
    }
    *value = QVariant();
    return true;
}

bool TVKDictionaryFileHelper::setValue(const QVariant &value, const QString &key,
                                       const QString &dictionaryFile, platform::Error *error)
{
    platform::setError(error, {});
    // A nil value would have to mean "remove the key", which no caller asks for; refusing it
    // keeps a mistaken call from dropping a setting silently.
    if (!value.isValid()) {
        QLM_ERROR(u"Unable to store a nil value for key: " + key);
        return false;
    }
    if (somethingExistsAtPath(dictionaryFile)) {
        std::optional<QVariantMap> dictionary = readDictionary(dictionaryFile, error);
        if (!dictionary) {
            QLM_ERROR(u"Unable to obtain dictionary from file at URL: " + dictionaryFile);
            return false;
        }
        dictionary->insert(key, value);
        if (!platform::PropertyList::writeFile(dictionaryFile, *dictionary, error)) {
            QLM_ERROR(u"Unable to write new dictionary to URL: " + dictionaryFile);
            return false;
        }
        return true;
    }
    if (!platform::PropertyList::writeFile(dictionaryFile, QVariantMap{{key, value}}, error)) {
        QLM_ERROR(u"Unable to write {" + key + u',' + value.toString() + u"} dictionary to URL: "
                  + dictionaryFile);
        return false;
    }
    return true;
}
