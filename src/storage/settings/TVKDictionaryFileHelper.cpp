#include "storage/settings/TVKDictionaryFileHelper.h"

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/ErrorCustom.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The dictionary of the file at `path`; `error` says why there is none (the file could not be
// read, or holds no dictionary: told as a damaged file).
std::optional<QVariantMap> readDictionary(const QString &path, platform::Error *error)
{
    platform::Error readError;
    const QVariant root = platform::PropertyList::readFile(path, &readError);
    if (root.typeId() != QMetaType::QVariantMap) {
        platform::setError(
            error,
            readError.isNull()
                ? platform::Error{platform::ErrorDomain::Platform,
                                  platform::PropertyList::MalformedError,
                                  u"The file holds no dictionary: "_s + path,
                                  {}}
                : ErrorCustom::withConditionOfPath(readError, path, ErrorCustom::Access::Read));
        return std::nullopt;
    }
    return root.toMap();
}

// A regular file at `path` that begins as a binary property list does.
bool isBinaryPropertyListFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8) == "bplist00";
}

} // namespace

bool TVKDictionaryFileHelper::writeFile(const QString &path, const QVariant &root,
                                        platform::Error *error)
{
    platform::Error xmlFailure;
    QByteArray data = platform::PropertyList::writeXml(root, &xmlFailure);
    if (data.isEmpty()) {
        // Text that XML cannot carry (a name with a NUL) can come from a binary file of another
        // writer, which is then written back in its own form, the text as it stood. Such text
        // from anywhere else is refused.
        if (isBinaryPropertyListFile(path)) {
            data = platform::PropertyList::writeBinary(root, nullptr);
        }
        if (data.isEmpty()) {
            platform::setError(error, xmlFailure);
            return false;
        }
        QLM_WARNING(u"The file holds text that XML cannot carry and is written in binary form, "
                    u"as it was: "
                    + path);
    }
    platform::Error writeError;
    if (!platform::PropertyList::writeDataAtomically(path, data, &writeError)) {
        platform::setError(
            error, ErrorCustom::withConditionOfPath(writeError, path, ErrorCustom::Access::Write));
        return false;
    }
    platform::setError(error, {});
    return true;
}

std::optional<QVariantMap> TVKDictionaryFileHelper::dictionaryInFile(const QString &dictionaryFile,
                                                                     platform::Error *error)
{
    platform::setError(error, {});
    return somethingExistsAtPath(dictionaryFile) ? readDictionary(dictionaryFile, error)
                                                 : QVariantMap();
}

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
    if (missingFile == MissingFile::Create && !writeFile(dictionaryFile, QVariantMap(), error)) {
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
        std::optional<QVariantMap> dictionary = dictionaryInFile(dictionaryFile, error);
        if (!dictionary) {
            QLM_ERROR(u"Unable to obtain dictionary from file at URL: " + dictionaryFile);
            return false;
        }
        dictionary->insert(key, value);
        if (!writeFile(dictionaryFile, *dictionary, error)) {
            QLM_ERROR(u"Unable to write new dictionary to URL: " + dictionaryFile);
            return false;
        }
        return true;
    }
    if (!writeFile(dictionaryFile, QVariantMap{{key, value}}, error)) {
        QLM_ERROR(u"Unable to write {" + key + u',' + value.toString() + u"} dictionary to URL: "
                  + dictionaryFile);
        return false;
    }
    return true;
}
