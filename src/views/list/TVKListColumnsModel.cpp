/*
 * Passes the column set's changes on to Qt's views as the begin and end calls of a table model.
 * The set must emit each about-to signal before it changes its columns and the matching signal
 * afterwards, because columnCount reads the set live.
 */
#include "views/list/TVKListColumnsModel.h"

#include "views/list/TVKListTableColumnSet.h"

TVKListColumnsModel::TVKListColumnsModel(TVKListTableColumnSet *columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
    connect(columns, &TVKListTableColumnSet::columnsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertColumns({}, first, last); });
    connect(columns, &TVKListTableColumnSet::columnsInserted, this, [this] { endInsertColumns(); });
    connect(columns, &TVKListTableColumnSet::columnsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveColumns({}, first, last); });
    connect(columns, &TVKListTableColumnSet::columnsRemoved, this, [this] { endRemoveColumns(); });
    connect(columns, &TVKListTableColumnSet::headerDataChanged, this, [this](int first, int last) {
        emit QAbstractItemModel::headerDataChanged(Qt::Horizontal, first, last);
    });
}

TVKListColumnsModel::~TVKListColumnsModel() = default;

int TVKListColumnsModel::columnCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no columns. The weak pointer turns null when
    // the set is destroyed, which leaves an empty table.
    return parent.isValid() || !m_columns ? 0 : m_columns->count();
}

QVariant TVKListColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !m_columns) {
        return {};
    }
    return m_columns->headerData(section, role);
}
