/*
 * Reads the attributes as three parallel lists and joins them into records that can be looked up
 * by UUID string. The read stores canonical strings and the lookup makes its argument canonical,
 * so plain string equality is enough to match them. After a failed read the list is empty and
 * lookups return null.
 */
#include "sheets/smartlist/TVKSmartListSheetAttributes.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

using namespace Qt::StringLiterals;

const TVKSmartListSheetAttributes::Attribute *
TVKSmartListSheetAttributes::attributeWithUuidString(const QString &uuidString) const
{
    if (!QLMUuid::isUuidString(uuidString)) {
        return nullptr;
    }
    const QString canonical = QLMUuid::canonicalStringFromString(uuidString);
    for (const Attribute &attribute : attributes) {
        if (attribute.uuidString == canonical) {
            // Points into the list, so it is valid only while this object lives and its list is
            // unchanged.
            return &attribute;
        }
    }
    return nullptr;
}

TVKSmartListSheetAttributes TVKSmartListSheetAttributes::readForInnerLibraryViewController(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController)
{
    TVKSmartListSheetAttributes read;
    QList<QUuid> uuids;
    QStringList types;
    QStringList names;
    platform::Error error;
    // A null controller takes the failure path too, with the error still as constructed.
    if (!innerLibraryViewController
        || !TVKInnerLibraryAttributesFileWeakHelper(innerLibraryViewController)
                .attributeUuids(&uuids, &types, &names, &error)) {
        QLM_ERROR(u"Unable to obtain attribute UUIDs, types, and names. Error: "_s
                  + error.description());
        read.readFailed = true;
        read.readError = error;
        return read;
    }
    // The lists are matched by position, so the loop needs equal lengths.
    QLM_ASSERT(uuids.size() == types.size() && uuids.size() == names.size(), u"count mismatch"_s);
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        read.attributes.append({QLMUuid::canonicalString(uuids.at(i)), types.at(i), names.at(i)});
    }
    return read;
}
