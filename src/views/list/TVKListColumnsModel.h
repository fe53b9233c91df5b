#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TVKListTableColumnSet;

// A table model whose columns are those of a TVKListTableColumnSet: it answers the column
// count and the header data from the set and turns the set's column changes into its own.
// Subclasses give the rows.
class TVKListColumnsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TVKListColumnsModel(TVKListTableColumnSet *columns, QObject *parent = nullptr);
    ~TVKListColumnsModel() override;

    TVKListTableColumnSet *columns() const { return m_columns; }

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QPointer<TVKListTableColumnSet> m_columns;
};
