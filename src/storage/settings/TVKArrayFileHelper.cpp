/*
 * Reads and writes property lists with an array at the top, leaving the existence check and the
 * writing to TVKDictionaryFileHelper. A read first asks whether anything is at the path: if so,
 * the content must be an array, and if not, an empty array is written there and returned.
 */
#include "storage/settings/TVKArrayFileHelper.h"

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/ErrorCustom.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

std::optional<QVariantList> TVKArrayFileHelper::arrayInArrayFile(const QString &arrayFile,
                                                                 platform::Error *error)
{
    platform::setError(error, {});
    if (TVKDictionaryFileHelper::somethingExistsAtPath(arrayFile)) {
        platform::Error readError;
        const QVariant root = platform::PropertyList::readFile(arrayFile, &readError);
        // This one test covers a failed read as well as a readable file of another shape, such as
        // a dictionary.
        if (root.typeId() != QMetaType::QVariantList) {
            QLM_ERROR(u"Unable to read array from file: " + arrayFile);
            // A file that parses but holds no array leaves no read error, so the cause is made
            // here.
            if (readError.isNull()) {
                readError = {platform::ErrorDomain::Platform,
                             platform::PropertyList::MalformedError,
                             u"The file's top level is not an array: " + arrayFile,
                             {}};
            }
            platform::setError(
                error,
                ErrorCustom::withConditionOfPath(readError, arrayFile, ErrorCustom::Access::Read));
            return std::nullopt;
        }
        return root.toList();
    }
    // Reached only when nothing is at the path, so the empty array replaces no content.
    if (!TVKDictionaryFileHelper::writeFile(arrayFile, QVariantList(), error)) {
        QLM_ERROR(u"Unable to write out empty array to URL: " + arrayFile);
        return std::nullopt;
    }
    return QVariantList();
}

bool TVKArrayFileHelper::writeNewArray(const QVariantList &array, const QString &arrayFile,
                                       platform::Error *error)
{
    if (!TVKDictionaryFileHelper::writeFile(arrayFile, array, error)) {
        QLM_ERROR(u"Unable to write array to URL: " + arrayFile);
        return false;
    }
    platform::setError(error, {});
    return true;
}
