#pragma once

#include "companion/QLMKeyedValues.h"
#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMPropertyListRepresentationProtocol.h"

#include <QSet>
#include <QString>

#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

// The common base of the nodes of a smart list's filter tree: the compound node
// (TVKCompoundItemFilter) and the comparison filters at the leaves (TVKAbstractComparisonItemFilter
// and its subclasses, the program's type filter included). A compound node holds its subfilters
// as std::shared_ptr<TVKItemFilter>.
//
// A filter judges one item at a time. predicate() does the per-run work once (resolving the
// left-hand key, normalising the right-hand side, building the subfilters' predicates) and gives
// a function that is then called per item; filterItems() runs it over a collection.
class TVKItemFilter : public QLMPropertyListRepresentationProtocol
{
public:
    using Predicate = std::function<bool(const QLMKeyedValues &item)>;

    ~TVKItemFilter() override;

    // A predicate for the tree as it is now; later changes to the tree do not reach it. Keys are
    // resolved with `resolver`, which must be the resolver of the items that it will be given.
    virtual Predicate predicate(const QLMKeyResolver &resolver) const = 0;

    // The UUID strings that this filter (a compound node: its whole subtree) refers to.
    virtual QSet<QString> recursivelyAggregatedAssociatedUuidStrings() const = 0;

    // Whether this filter, or any node below it, is a condition that could not be read
    // (TVKUnreadItemFilter) or a compound node whose own mode or subfilters could not be. Such a
    // tree matches no item: what it would select is unknown, and guessing could only widen it.
    virtual bool holdsUnreadCondition() const { return false; }

    // One item, keys looked up by name. For many items use filterItems or predicate().
    bool matches(const QLMKeyedValues &item) const;

    // The items of `items` (any range of std::shared_ptr<T>, T implementing QLMKeyedValues) that
    // pass the filter, in the order of the range. Null pointers are left out.
    template<typename Range>
    auto filterItems(const Range &items) const
    {
        using Pointer = std::remove_cvref_t<decltype(*std::begin(items))>;
        using Item = typename Pointer::element_type;
        static_assert(std::is_base_of_v<QLMKeyedValues, Item>,
                      "filterItems needs items that implement QLMKeyedValues");
        const Predicate accepts = predicate(QLMKeyResolver::forType<Item>());
        std::vector<Pointer> passing;
        for (const auto &item : items) {
            if (item && accepts(*item)) {
                passing.push_back(item);
            }
        }
        return passing;
    }

    // The classes of the filters that this framework supplies, for
    // QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation; the program
    // adds its own (the type filter) and its sidebar items.
    static QLMPropertyListRepresentationChef::Classes itemFilterClasses();

    // The common prefix of the filters' class names in the cooked representation.
    static inline const QString kCookedClassNamePrefix
        = QStringLiteral("com.quillmarsh.Tamsel.itemfilter.builtin.");
};
