#pragma once

#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemDelegate;
class QHeaderView;
class QModelIndex;

// Posted (object: the table view) each time a column of the item list is hidden or shown.
inline const QString kTVKListTableViewTableColumnHiddenStatusChangedNotification
    = QStringLiteral("kTVKListTableViewTableColumnHiddenStatusChangedNotification");

// One column of the item list. Its identifier is the item key whose values it shows.
struct TVKListTableColumn
{
    QString identifier{};
    QString title{};
    int width = 100;
    int minimumWidth = 16;
    int maximumWidth = 100000;
    bool hidden = false;
    // What a click on the header puts first in the sort order; none: the column does not sort.
    std::optional<TVKSortDescriptor> sortDescriptorPrototype{};
    // Draws and edits the column's cells; not owned (the view's delegate when null).
    QPointer<QAbstractItemDelegate> delegate{};
};

// The columns of the item list over the table's horizontal header. The model's columns are
// these columns, in the order they were added (logical order); the table order, which the user
// changes by dragging headers, is the header's visual order. A model shows them by deriving
// from TVKListColumnsModel.
//
// Hiding and showing go only through setHidden, which posts
// kTVKListTableViewTableColumnHiddenStatusChangedNotification once per change. Header clicks
// sort through the table's sort descriptors (Qt's own view sorting stays off): see
// sortDescriptorsAfterClick. A resize drag reports one resize when the mouse is released, not
// one per mouse move. Main thread only.
class TVKListTableColumnSet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListTableColumnSet)

public:
    // Header data role answering a column's identifier.
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 0x5D1;
    // The identifier of the column of `index`, in a model over a column set.
    static QString identifierOfColumn(const QModelIndex &index);

    // Owned by the table; the table's model is expected to be a TVKListColumnsModel over this
    // set (set it before adding columns).
    explicit TVKListTableColumnSet(QTableView *tableView);
    ~TVKListTableColumnSet() override;

    QTableView *tableView() const { return m_tableView; }
    QHeaderView *header() const;

    int count() const { return int(m_columns.size()); }
    // Logical index; -1 when no column has the identifier.
    int indexOfIdentifier(const QString &identifier) const;
    // The column with the logical index `column`, its width and hidden state as they are now.
    TVKListTableColumn column(int column) const;
    QString identifier(int column) const;
    // Logical indexes in table order, hidden columns included.
    QList<int> tableOrder() const;
    QStringList identifiersInTableOrder() const;

    // Adds a column at the end of the table order.
    void appendColumn(const TVKListTableColumn &column);
    void removeColumn(int column);

    bool isHidden(int column) const;
    void setHidden(int column, bool hidden);
    int width(int column) const;
    // Clamped to the column's minimum and maximum; kept while the column is hidden.
    void setWidth(int column, int width);
    void setTitle(int column, const QString &title);
    // Moves a column to the position `tableIndex` of the table order, whatever the move
    // validator says.
    void moveColumn(int column, int tableIndex);
    // Puts the columns in this table order: `columns` must hold every logical index once.
    void setTableOrder(const QList<int> &columns);

    // Decides whether a column the user dragged from `oldTableIndex` may stay at
    // `newTableIndex` (the header has moved it already); a refused move is undone and not
    // reported. Without one every move stays.
    using MoveValidator = std::function<bool(int column, int oldTableIndex, int newTableIndex)>;
    void setMoveValidator(MoveValidator validator);

    QList<TVKSortDescriptor> sortDescriptors() const;
    // Sets the table's sort descriptors and the header's sort indicator; reports the change.
    void setSortDescriptors(const QList<TVKSortDescriptor> &sortDescriptors);

    // What the model answers for the header of `column`: the title (display), the sort
    // prototype (TableViewTVKSortDescriptors::kSortDescriptorPrototypeRole), the identifier.
    QVariant headerData(int column, int role) const;

    // The sort order after a click on a column whose prototype is `prototype`: on the column
    // that sorts first, the first descriptor reversed; on any other, the prototype first and
    // the current descriptors after it without its key.
    static QList<TVKSortDescriptor>
    sortDescriptorsAfterClick(const QList<TVKSortDescriptor> &current,
                              const TVKSortDescriptor &prototype);

signals:
    // Around changes of the model's columns (TVKListColumnsModel turns them into the model's
    // column signals).
    void columnsAboutToBeInserted(int first, int last);
    void columnsInserted();
    void columnsAboutToBeRemoved(int first, int last);
    void columnsRemoved();
    void headerDataChanged(int first, int last);

    // A column moved in the table order, by the user or by the program.
    void columnDidMove(int oldTableIndex, int newTableIndex);
    // A column's width changed: once per resize drag, at its end, or at once for the program.
    void columnDidResize(int column);
    void sortDescriptorsDidChange(const QList<TVKSortDescriptor> &oldSortDescriptors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyDelegates(int previousCount);
    void updateSortIndicator();
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void sectionResized(int logical, int oldSize, int newSize);
    void sectionClicked(int logical);

    QPointer<QTableView> m_tableView;
    // Compared in eventFilter, which also sees the events of the table's teardown.
    QPointer<QWidget> m_headerViewport;
    std::vector<TVKListTableColumn> m_columns;
    // Set while this set itself moves or resizes sections: those are not the header's news.
    int m_adjusting = 0;
    MoveValidator m_moveValidator;
    // Set while moveColumn moves a section.
    int m_programMoves = 0;
    bool m_mousePressed = false;
    QList<int> m_resizedDuringDrag;
};
