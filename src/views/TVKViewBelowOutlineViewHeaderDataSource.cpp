/*
 * Serves a fixed two-row, one-column list in two layers: the outline-view questions decide the
 * answers, and the model overrides turn Qt's calls into those questions. Both depend on
 * ownOutlineView(), looked up through the controller on every call, so the row count falls to 0
 * once either is gone.
 */
#include "views/TVKViewBelowOutlineViewHeaderDataSource.h"

#include "views/TVKViewBelowOutlineViewHeaderOutlineView.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"

TVKViewBelowOutlineViewHeaderDataSource::TVKViewBelowOutlineViewHeaderDataSource(
    TVKViewBelowOutlineViewHeaderViewController *viewController, QObject *parent)
    : QAbstractItemModel(parent), m_viewController(viewController)
{
}

TVKViewBelowOutlineViewHeaderDataSource::~TVKViewBelowOutlineViewHeaderDataSource() = default;

const QAbstractItemView *TVKViewBelowOutlineViewHeaderDataSource::ownOutlineView() const
{
    // The QPointer turns null when the controller is destroyed, so a late call gets null here, not
    // a dangling pointer.
    return m_viewController ? m_viewController->outlineView() : nullptr;
}

int TVKViewBelowOutlineViewHeaderDataSource::outlineViewNumberOfChildrenOfItem(
    const QAbstractItemView *outlineView, const QString &item) const
{
    // The null check is needed because ownOutlineView() can be null too, and two nulls would
    // compare equal.
    if (!outlineView || outlineView != ownOutlineView()) {
        return 0;
    }
    // Tests isNull(), not isEmpty(): an empty but non-null string counts as an item and has no
    // children.
    return item.isNull() ? 2 : 0;
}

QString TVKViewBelowOutlineViewHeaderDataSource::outlineViewChildOfItem(
    const QAbstractItemView *outlineView, int child, const QString &item) const
{
    if (!outlineView || outlineView != ownOutlineView() || !item.isNull()) {
        return {};
    }
    switch (child) {
    case 0:
        return kRootItem;
    case 1:
        return kViewItem;
    default:
        return {};
    }
}

bool TVKViewBelowOutlineViewHeaderDataSource::outlineViewIsItemExpandable(const QAbstractItemView *,
                                                                          const QString &) const
{
    return false;
}

void TVKViewBelowOutlineViewHeaderDataSource::reload()
{
    // The rows stay the same, but the reset makes attached views drop their indexes and ask for
    // everything again.
    beginResetModel();
    endResetModel();
}

QModelIndex TVKViewBelowOutlineViewHeaderDataSource::index(int row, int column,
                                                           const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) {
        return {};
    }
    // The index carries no internal pointer: the row alone identifies the item, and data() passes
    // it on as the child number.
    return createIndex(row, column);
}

QModelIndex TVKViewBelowOutlineViewHeaderDataSource::parent(const QModelIndex &) const
{
    return {};
}

int TVKViewBelowOutlineViewHeaderDataSource::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return outlineViewNumberOfChildrenOfItem(ownOutlineView(), QString());
}

int TVKViewBelowOutlineViewHeaderDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TVKViewBelowOutlineViewHeaderDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != kItemRole) {
        return {};
    }
    return outlineViewChildOfItem(ownOutlineView(), index.row(), QString());
}

Qt::ItemFlags TVKViewBelowOutlineViewHeaderDataSource::flags(const QModelIndex &index) const
{
    // Enabled, so that the inner view's controls work, and never selectable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
