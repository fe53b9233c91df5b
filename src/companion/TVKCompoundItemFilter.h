#pragma once

#include "companion/TVKItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

// The inner node of a smart list's filter tree: a mode (all, any or none of the subfilters
// match) and its ordered subfilters, compound nodes or comparison filters.
//
// Tree nodes are exactly this class (it is final), so the editor and the tree walks never meet
// a node they do not understand.
//
// Raw form: "mode" (the mode's stored name, TVKItemFilterConstants) and "subfilters" (the array
// of the subfilter objects themselves; the chef cooks them).
//
// What a stored node holds that cannot be read is kept as it stood and written back in its place:
// a subfilter that is no item filter (as a TVKUnreadItemFilter among the subfilters), a mode that
// is no known name (until setMode), subfilters that are no array (while the node has none of its
// own). A node holding any of them, at any depth, matches no item (holdsUnreadCondition).
class TVKCompoundItemFilter final : public TVKItemFilter
{
public:
    using Mode = TVKItemFilterConstants::CompoundMode;
    using Subfilters = std::vector<std::shared_ptr<TVKItemFilter>>;

    // An empty "all" node.
    TVKCompoundItemFilter();
    ~TVKCompoundItemFilter() override;

    // "all" while a stored mode that could not be read is kept.
    quint64 mode() const { return static_cast<quint64>(m_mode); }
    Mode compoundMode() const { return m_mode; }
    // A number outside the table is refused with a warning and leaves the mode as it was, so that
    // a tree in memory always holds valid modes. A valid one replaces a stored mode kept unread.
    void setMode(quint64 mode);
    void setMode(Mode mode);

    // Changed in place by callers. Null entries are skipped by every operation.
    Subfilters &subfilters() { return m_subfilters; }
    const Subfilters &subfilters() const { return m_subfilters; }

    // Matches no item while the node holds an unread condition at any depth.
    Predicate predicate(const QLMKeyResolver &resolver) const override;
    bool holdsUnreadCondition() const override;

    // The union of the leaves' associatedUuidStrings over the whole subtree.
    QSet<QString> recursivelyAggregatedAssociatedUuidStrings() const override;

    // Removes, at any depth, every leaf that refers to at least one UUID string outside `gamut`.
    // Compound nodes that become empty stay in the tree.
    void
    removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
        const QSet<QString> &gamut);

    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();

    // Repairs what it can, with a warning: a missing mode becomes "all" and missing subfilters
    // none. What is there but cannot be read (see above) is kept, with a warning unless the chef
    // has told already. Never null.
    static std::shared_ptr<TVKCompoundItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    static inline const QString kModeKey = QStringLiteral("mode");
    static inline const QString kSubfiltersKey = QStringLiteral("subfilters");

private:
    bool keepsUnreadSubfilters() const
    {
        return m_unreadSubfilters.isValid() && m_subfilters.empty();
    }

    Mode m_mode = Mode::AllOf;
    Subfilters m_subfilters;
    // What the raw form held under "mode" and "subfilters" that could not be read; invalid for
    // none.
    QVariant m_unreadMode;
    QVariant m_unreadSubfilters;
};
