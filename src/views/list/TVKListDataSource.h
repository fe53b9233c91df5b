#pragma once

#include "companion/QLMKeyedValues.h"
#include "views/list/TVKListColumnsModel.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class TVKItem;

// The only pasteboard type the item list writes when rows are dragged: the dragged items' ids in
// ascending row order, as a keyed archive of an array.
inline const QString kTVKMainTableViewDraggingPasteboardType
    = QStringLiteral("com.quillmarsh.Tamsel.MainTableViewDraggingPasteboardType");

// The item list's model: row i is element i of the library's shown items (read where they are,
// never copied), its columns those of the list's column set. A cell's value is the item's value
// for the column's identifier, each column's key resolved once; only the cells the view asks
// for are read.
//
// The row count changes only in reloadTableView (a reset) and reloadTableViewPreservingSelection
// (rows added or removed at the end, then one dataChanged over the whole table), so the library
// may replace its shown items first and reload after. Main thread only.
class TVKListDataSource final : public TVKListColumnsModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListDataSource)

public:
    // The library's shown items: how many there are (none before a library is there), and the
    // item of a row below that count (null for none).
    struct ItemsProvider
    {
        std::function<std::size_t()> count;
        std::function<const TVKItem *(std::size_t row)> item;
        // The row of the item with an id, nothing when no row shows it; may be empty, then the
        // rows' items are read one by one.
        std::function<std::optional<std::size_t>(quint64 itemId)> rowOfItemId;
    };
    // The Type column's text for an extension (a type group's name), or nothing to show the
    // extension itself.
    using TypeReplacement = std::function<std::optional<QString>(const QString &extension)>;

    // The raw value of a cell, whatever the display text of its column.
    static constexpr int kCellValueRole = Qt::UserRole + 0x5D2;
    // The id (quint64) of the row's item, for the editor that begins editing one of its cells.
    static constexpr int kItemIdRole = Qt::UserRole + 0x5D3;

    TVKListDataSource(TVKListTableColumnSet *columns, ItemsProvider items,
                      QObject *parent = nullptr);
    ~TVKListDataSource() override;

    // The object of "kTVKListTableViewSortDescriptorsChangedByUserNotification", posted when
    // the user changes the sort order (never while the table's sort flag is set); held weakly.
    void setListViewController(QObject *listViewController);

    void setTypeReplacement(TypeReplacement replacement);
    // While it answers true (Option held over the Type column), the Type column shows raw
    // extensions.
    void setShowsRawExtensions(std::function<bool()> showsRawExtensions);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The name and the attribute columns (an attribute's UUID string as identifier) are edited
    // in place; the edit is committed by the list's editing observer, never through setData.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The value of a cell (objectValueForTableColumn:row:): nothing for a row outside the shown
    // items, with a logged warning.
    QVariant cellValue(int row, int column) const;
    // The shown item of a row, or null.
    const TVKItem *itemAtRow(int row) const;
    // The row that shows the item `itemId`, looked for at `likelyRow` first; -1 when none does.
    int rowOfItemId(quint64 itemId, int likelyRow) const;

    void reloadTableView();
    void reloadTableViewPreservingSelection();
    // The cells of `column` from `firstRow` to `lastRow` show their values again (one
    // dataChanged); rows outside the table are left out.
    void reloadCellsOfColumn(int column, int firstRow, int lastRow);

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDragActions() const override;
    // The rows of `indexes`, each once, in ascending order.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // The drag data of these rows (any order, repeats allowed); null when none is shown.
    QMimeData *mimeDataForRows(QList<int> rows) const;

private:
    std::size_t shownCount() const;
    void sortDescriptorsDidChange();
    void resolveColumnKeys();

    ItemsProvider m_items;
    QPointer<QObject> m_listViewController;
    TypeReplacement m_typeReplacement;
    std::function<bool()> m_showsRawExtensions;
    int m_rowCount = 0;
    // By logical column.
    std::vector<QLMResolvedKey> m_columnKeys;
    int m_typeColumn = -1;
    int m_existenceColumn = -1;
    // By logical column.
    std::vector<bool> m_editableColumns;
};
