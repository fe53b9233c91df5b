/*
 * Stands in for an editor: a greyed note is all the row shows, and the filter it was given comes
 * back as a copy. The copy is made by writing the filter to its cooked property list form and
 * reading a new object from that.
 */
#include "sheets/smartlist/TVKSmartListSheetReadOnlyComparisonRightViewController.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKAbstractComparisonItemFilter.h"
#include "platform/Log.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;
using Chef = QLMPropertyListRepresentationChef;

TVKSmartListSheetReadOnlyComparisonRightViewController::
    TVKSmartListSheetReadOnlyComparisonRightViewController(
        std::shared_ptr<TVKAbstractComparisonItemFilter> comparisonItemFilter, QWidget *parent)
    : TVKSharedSmartListSheetComparisonRightViewController(parent)
    , m_comparisonItemFilter(std::move(comparisonItemFilter))
{
    QLM_ASSERT(m_comparisonItemFilter, u"filter expected"_s);
    auto *note = new QLabel(u"This attribute\u2019s type is not available; the condition is kept "
                            u"as it is."_s,
                            view());
    note->setObjectName(u"readOnlyNote"_s);
    // Disabling the label only greys it; it has no input to block.
    note->setEnabled(false);
    layout()->addWidget(note, 1);
}

TVKSmartListSheetReadOnlyComparisonRightViewController::
    ~TVKSmartListSheetReadOnlyComparisonRightViewController()
    = default;

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSmartListSheetReadOnlyComparisonRightViewController::
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const
{
    // The copy carries the key stored in the filter, so a different `key` would have no effect on
    // the result.
    Q_UNUSED(key);
    return copyOfFilter(m_comparisonItemFilter);
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSmartListSheetReadOnlyComparisonRightViewController::copyOfFilter(
    const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter)
{
    // Going through the stored form copies the filter without knowing its concrete class; the
    // class list passed below includes the type item filter for the reading step.
    const QVariant cooked
        = Chef::cookedPropertyListRepresentationFromObject(Chef::variantFromObject(filter));
    auto copy = Chef::objectFromVariant<TVKAbstractComparisonItemFilter>(
        Chef::objectFromCookedPropertyListRepresentation(
            cooked, TVKTypeItemFilter::itemFilterClassesIncludingTypeItemFilter()));
    // Without the fallback a failed read would give null, and rebuiltTree leaves out a row whose
    // filter is null. In that case the caller shares the original object instead of owning a copy.
    return copy ? copy : filter;
}
