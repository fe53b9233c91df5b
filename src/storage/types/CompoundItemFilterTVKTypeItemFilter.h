#pragma once

#include "storage/types/TVKTypeItemFilter.h"

#include <optional>

class TVKCompoundItemFilter;

// The walks over a smart list's filter tree that concern type filters. TVKCompoundItemFilter is
// final and lives in the companion framework, below storage, so these are free functions on a
// root node rather than members. Every walk is depth first, in the order of the subfilters, and
// skips null subfilters; the tree's inner nodes are exactly TVKCompoundItemFilter (the class is
// final), so every other subfilter is a leaf.
namespace CompoundItemFilterTVKTypeItemFilter {

// Sets both tables (nil ones as nil) on every type filter below `filter`. The smart list calls
// this on its root with the library's current tables right before it filters.
void provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
    TVKCompoundItemFilter &filter,
    const std::optional<TVKTypeItemFilter::GroupTable>
        &groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary,
    const std::optional<TVKTypeItemFilter::ExtensionSet>
        &allLowercaseAndDecomposedTypeGroupExtensions);

// Whether some type filter below `filter` refers to the "other" group.
bool hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(const TVKCompoundItemFilter &filter);

// Remove, at any depth, the type filters that refer to "other" / whose group setup is invalid
// (TVKTypeItemFilter::refersToTypeGroupButHasInvalidSetup, which logs each one). A compound node
// that becomes empty stays in the tree.
void removeTypeItemFiltersThatReferToTheOtherTypeGroup(TVKCompoundItemFilter &filter);
void removeTypeItemFiltersThatReferToTypeGroupButHaveInvalidSetup(TVKCompoundItemFilter &filter);

} // namespace CompoundItemFilterTVKTypeItemFilter
