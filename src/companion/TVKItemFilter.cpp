/*
 * Judges single items through a throwaway predicate and lists the filter classes that can be
 * rebuilt from their cooked form. The base class knows its subclasses only here, which keeps them
 * out of its header.
 */
#include "companion/TVKItemFilter.h"

#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"

TVKItemFilter::~TVKItemFilter() = default;

bool TVKItemFilter::matches(const QLMKeyedValues &item) const
{
    // The whole predicate tree is built anew on each call, which is why loops over many items
    // should hold on to one predicate.
    return predicate(QLMKeyResolver::byName())(item);
}

QLMPropertyListRepresentationChef::Classes TVKItemFilter::itemFilterClasses()
{
    // A further built-in filter class needs its own line here.
    QLMPropertyListRepresentationChef::Classes classes;
    QLMPropertyListRepresentationChef::addClass<TVKCompoundItemFilter>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKStringItemFilter>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKNumberItemFilter>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKOrdinaryDateItemFilter>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKPureGMTDateItemFilter>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKFileSizeItemFilter>(classes);
    return classes;
}
