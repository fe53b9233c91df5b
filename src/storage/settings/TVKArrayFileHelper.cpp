#include "storage/settings/TVKArrayFileHelper.h"

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

std::optional<QVariantList> TVKArrayFileHelper::arrayInArrayFile(const QString &arrayFile)
{
    if (TVKDictionaryFileHelper::somethingExistsAtPath(arrayFile)) {
        const QVariant root = platform::PropertyList::readFile(arrayFile);
        if (root.typeId() != QMetaType::QVariantList) {
            QLM_ERROR(u"Unable to read array from file: " + arrayFile);
            return std::nullopt;
        }
        return root.toList();
    }
    if (!platform::PropertyList::writeFile(arrayFile, QVariantList())) {
        QLM_ERROR(u"Unable to write out empty array to URL: " + arrayFile);
        return std::nullopt;
    }
    return QVariantList();
}

bool TVKArrayFileHelper::writeNewArray(const QVariantList &array, const QString &arrayFile,
                                       platform::Error *error)
{
    if (!platform::PropertyList::writeFile(arrayFile, array, error)) {
        QLM_ERROR(u"Unable to write array to URL: " + arrayFile);
        return false;
    }
    return true;
}
