#pragma once

#include "companion/TVKAbstractDateItemFilter.h"

#include <memory>

// Compares the day on which a moment falls in local time (the date an item was added, its file's
// modification or creation date) with a day. An item added at 23:30 local time on 5 March is
// "on 5 March" for the user, whatever day it already is in UTC.
//
// Left-hand side: "dateAdded", "lastResolvedFileContentModificationDate",
// "lastResolvedFileCreationDate" or an attribute; anything else is read as "dateAdded".
class TVKOrdinaryDateItemFilter : public TVKAbstractDateItemFilter
{
public:
    // Operator 0 ("is equal to"), no right-hand side.
    explicit TVKOrdinaryDateItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKOrdinaryDateItemFilter() override;

    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    static std::shared_ptr<TVKOrdinaryDateItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    static const LeftHandSideRule &leftHandSideRule();
};
