#include "storage/types/CompoundItemFilterTVKTypeItemFilter.h"

#include "companion/TVKCompoundItemFilter.h"

#include <algorithm>
#include <functional>
#include <type_traits>

// The walks take every compound subfilter for a plain node of the tree. A subclass could change
// what a node means (its mode, its subfilters), so the class must stay final.
static_assert(std::is_final_v<TVKCompoundItemFilter>,
              "TVKCompoundItemFilter instance expected: the walks assume no subclass");

namespace CompoundItemFilterTVKTypeItemFilter {

namespace {

// Removes, at every level below `filter`, the type filters for which `qualifies` holds; compound
// nodes are walked at once, where they stand among their siblings, so that warnings come out in
// the order of the tree.
void removeTypeItemFilters(TVKCompoundItemFilter &filter,
                           const std::function<bool(const TVKTypeItemFilter &)> &qualifies)
{
    std::erase_if(
        filter.subfilters(), [&qualifies](const std::shared_ptr<TVKItemFilter> &subfilter) {
            if (auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(subfilter)) {
                removeTypeItemFilters(*compound, qualifies);
                return false;
            }
            const auto type = std::dynamic_pointer_cast<TVKTypeItemFilter>(subfilter);
            return type && qualifies(*type);
        });
}

} // namespace

void provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
    TVKCompoundItemFilter &filter,
    const std::optional<TVKTypeItemFilter::GroupTable>
        &groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary,
    const std::optional<TVKTypeItemFilter::ExtensionSet>
        &allLowercaseAndDecomposedTypeGroupExtensions)
{
    for (const std::shared_ptr<TVKItemFilter> &subfilter : filter.subfilters()) {
        if (auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(subfilter)) {
            provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
                *compound, groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary,
                allLowercaseAndDecomposedTypeGroupExtensions);
        } else if (auto type = std::dynamic_pointer_cast<TVKTypeItemFilter>(subfilter)) {
            type->setGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
                groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary);
            type->setAllLowercaseAndDecomposedTypeGroupExtensions(
                allLowercaseAndDecomposedTypeGroupExtensions);
        }
    }
}

bool hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(const TVKCompoundItemFilter &filter)
{
    return std::any_of(
        filter.subfilters().cbegin(), filter.subfilters().cend(),
        [](const std::shared_ptr<TVKItemFilter> &subfilter) {
            if (auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(subfilter)) {
                return hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(*compound);
            }
            const auto type = std::dynamic_pointer_cast<TVKTypeItemFilter>(subfilter);
            return type && type->refersToOtherTypeGroup();
        });
}

void removeTypeItemFiltersThatReferToTheOtherTypeGroup(TVKCompoundItemFilter &filter)
{
    removeTypeItemFilters(
        filter, [](const TVKTypeItemFilter &type) { return type.refersToOtherTypeGroup(); });
}

void removeTypeItemFiltersThatReferToTypeGroupButHaveInvalidSetup(TVKCompoundItemFilter &filter)
{
    removeTypeItemFilters(filter, [](const TVKTypeItemFilter &type) {
        return type.refersToTypeGroupButHasInvalidSetup();
    });
}

} // namespace CompoundItemFilterTVKTypeItemFilter
