#pragma once

#include "platform/NotificationCenter.h"
#include "platform/widgets/ActionRouter.h"
#include "storage/items/TVKUnsignedIntegerPair.h"
#include "views/list/TVKImageView.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>
#include <unordered_map>

class QMimeData;
class TVKListCellsDelegate;
class TVKListDelegate;
class TVKListExtraDelegate;
class TVKListTableColumnSet;
class TVKListTableHeaderView;
class TVKListTableViewTrackingAreaOwner;
class TVKListWidestTextSearch;

// Posted by the item list's table (object: the table view, no user info).
inline const QString kTVKListTableViewRowDoubleClickedNotification
    = QStringLiteral("kTVKListTableViewRowDoubleClickedNotification");
inline const QString kTVKListTableViewRequestingOpenNotification
    = QStringLiteral("kTVKListTableViewRequestingOpenNotification");
inline const QString kTVKListTableViewRequestingShowInFinderNotification
    = QStringLiteral("kTVKListTableViewRequestingShowInFinderNotification");
inline const QString kTVKListTableViewRequestingRefreshFileSystemAttributesNotification
    = QStringLiteral("kTVKListTableViewRequestingRefreshFileSystemAttributesNotification");
inline const QString kTVKListTableViewRequestingSyncNameToFileNameNotification
    = QStringLiteral("kTVKListTableViewRequestingSyncNameToFileNameNotification");
inline const QString kTVKListTableViewRequestingSyncFileNameToNameNotification
    = QStringLiteral("kTVKListTableViewRequestingSyncFileNameToNameNotification");
inline const QString kTVKListTableViewRequestingRelocateFileNotification
    = QStringLiteral("kTVKListTableViewRequestingRelocateFileNotification");
inline const QString kTVKListTableViewRequestingRelocateBasedOnLastKnownFileNameNotification
    = QStringLiteral("kTVKListTableViewRequestingRelocateBasedOnLastKnownFileNameNotification");
inline const QString kTVKListTableViewBackspaceOrDeleteKeyNotification
    = QStringLiteral("kTVKListTableViewBackspaceOrDeleteKeyNotification");

// The item list's table. Beyond a plain table it marks the column and sort changes that the
// program makes (the two flags), so that only the user's are stored; answers the list's menu
// actions through the action chain, enabled by the number of selected rows, each turned into a
// notification; toggles Quick Look on Space and asks for deletion on Backspace and Delete.
// Rows have one height.
//
// Editing in place, as in a file manager: F2 or Return on the current row, or a click on a cell
// of a row that is already selected (after the double-click interval, so that a double click
// does not begin an edit), edits the cell when its column is editable (the name and the
// attribute columns); F2 and Return in any other column edit the row's name. A double click
// opens: it selects the row and posts kTVKListTableViewRowDoubleClickedNotification, and never
// begins an edit.
//
// Keys, as in the desktop's other lists: Home and End go to the first and last row (Shift extends
// the selection; Ctrl moves the current row alone, as with the arrows), in the current cell's
// column; Tab and Shift+Tab go on to the window's next or previous widget, except in an edited
// cell, where they go on to the next or previous value. A reload of the rows (a reset of the
// model: a sort, a filter, an import, a Delete) keeps the current row on its item, wherever the
// item is now; when the item is no longer shown, the row that took its place is current.
//
// Fast drawing: while the window is resized live or the right pane slides, every cell that has
// a snapshot (cachedCellViews) is painted as that snapshot instead of being drawn again. A live
// resize begins with the first resize of the window in a burst and ends with the window's
// did-end-live-resize (platform::widgets::WindowEvents), or when the window hides, since then
// no end comes. Main thread only.
class TVKListTableView final
    : public QTableView
    , public platform::widgets::ActionResponder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListTableView)

public:
    explicit TVKListTableView(QWidget *parent = nullptr);
    ~TVKListTableView() override;

    TVKListTableColumnSet *columns() const { return m_columns; }
    TVKListTableHeaderView *listHeaderView() const { return m_header; }
    // Made on the first tracking-area update (at construction) and kept.
    TVKListTableViewTrackingAreaOwner *trackingAreaOwner() const { return m_trackingAreaOwner; }
    TVKListDelegate *listDelegate() const { return m_delegate; }
    // The delegate of the attribute columns (listExtraDelegate): the list's controller sets it
    // as the delegate of every attribute column it adds and gives it itself.
    TVKListExtraDelegate *listExtraDelegate() const { return m_extraDelegate; }

    // The row and column (logical) of the cell that `view` edits, -1 when `view` is no cell
    // editor of this table or its row is gone.
    int rowForView(const QWidget *view) const;
    int columnForView(const QWidget *view) const;

    // The layout flag: set while the program changes columns.
    bool columnLayoutIsChangingNotBecauseOfUserAction() const { return m_layoutFlag; }
    void setColumnLayoutIsChangingNotBecauseOfUserAction(bool flag) { m_layoutFlag = flag; }
    // The sort flag: set while the program changes the sort descriptors.
    bool sortDescriptorsAreChangingNotBecauseOfUserAction() const { return m_sortFlag; }
    void setSortDescriptorsAreChangingNotBecauseOfUserAction(bool flag) { m_sortFlag = flag; }
    // Set while the user drags a column header.
    bool someTableColumnIsBeingDragged() const { return m_columnDragged; }
    void setSomeTableColumnIsBeingDragged(bool dragged) { m_columnDragged = dragged; }

    // Whether the selected sidebar row lets items be deleted (not a smart list); false until
    // given.
    void setItemDeleteIsAllowed(std::function<bool()> allowed);
    // Shows or hides the shared Quick Look panel (Space).
    void setShowOrHideQuickLookPanel(std::function<void()> showOrHide);

    // The selected rows as runs, first and last row of each, ascending and apart: all rows are
    // one run, whatever their number.
    std::vector<std::pair<int, int>> selectedRowRanges() const;
    // The number of selected rows, counted by row ranges.
    qsizetype numberOfSelectedRows() const;
    // The selected rows, ascending, read from the selection's row ranges.
    QList<int> selectedRows() const;

    // What a drag of the selected rows carries (the model's item ids); null when the model is
    // not the list's data source or nothing is selected.
    QMimeData *mimeDataForSelectedRows() const;
    // The drag image of `rowCount` rows: a document, or for several rows a stack of documents
    // with a badge showing the count; 32 by 32 points plus the badge.
    static QImage dragImageForRows(qsizetype rowCount, double devicePixelRatio);

    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action) override;
    bool validateAction(const QString &action, QAction *menuItem) const override;

    using QTableView::edit;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

    // Makes the tracking-area owner if there is none yet and follows the pointer over the rows.
    void updateTrackingAreas();
    // Rewrites the visible cells of the Type column from the model (one dataChanged over them),
    // when that column exists and is shown; nothing else is reloaded.
    void reloadDataForCurrentlyVisibleRowsInTypeColumn();

    // A run of rows: `location` first, `length` of them.
    struct RowRange
    {
        int location = 0;
        int length = 0;
        bool operator==(const RowRange &other) const = default;
    };
    // The rows in the visible area, partly visible ones included.
    RowRange visibleRows() const;

    // What decides the rows snapshotted for a live resize. Heights in points.
    struct LiveResizeGeometry
    {
        RowRange visible;
        // Row height with the spacing between rows.
        double rowHeight = 0;
        int numberOfRows = 0;
        double windowFrameHeight = 0;
        // The table's own height (it is its scroll area); nothing without one.
        std::optional<double> scrollViewHeight;
        // The height of the screen's available area; nothing without a screen.
        std::optional<double> screenVisibleHeight;
    };
    // The visible rows plus those that could come into view were the window as tall as its
    // screen's available area: below the visible rows first, above them only when every row
    // below fits. Only the visible rows without a screen, without a scroll area, when the
    // scroll area is taller than the window (logged) or without a row height.
    static RowRange rowsToSnapshotDuringLiveResize(const LiveResizeGeometry &geometry);
    LiveResizeGeometry liveResizeGeometry() const;

    // The snapshots by (row, column index in table order); nothing while fast drawing is off.
    using CachedCellViews = std::unordered_map<TVKUnsignedIntegerPair, TVKImageView>;
    const std::optional<CachedCellViews> &cachedCellViews() const { return m_cachedCellViews; }
    bool isFastDrawing() const { return m_cachedCellViews.has_value(); }
    // New snapshots of the visible rows, then every cell repainted (the selection stays).
    void turnOnFastDrawingForCurrentlyVisibleRows();
    // New snapshots of rowsToSnapshotDuringLiveResize, then every cell repainted.
    void turnOnFastDrawingForAllPotentiallyVisibleRows();
    // No snapshots; every cell drawn live again, the selection as it is.
    void turnOffFastDrawing();
    // Snapshots every shown cell of the rows: the cell as its row draws it, background and
    // selection included. A cell of no width or height gets none.
    void addRowsToCachedCellViewsDictionary(const RowRange &rows);
    // The snapshot of the cell of column `column` (logical) and `row`, or null.
    const TVKImageView *cachedCellViewForTableColumn(int column, quint64 row) const;

    void viewWillStartLiveResize();
    void viewDidEndLiveResize();
    bool inLiveResize() const { return m_inLiveResize; }

    // The width that sizes the column to fit its widest text, every row read at once (what a
    // double click on a header divider ends with).
    int sizeHintForColumn(int column) const override;
    // Size to fit, as a double click on the column's header divider asks for it: the rows are read
    // in slices between the window's events and measured in the background
    // (TVKListWidestTextSearch); the column keeps its width until the widest text is known, then
    // gets sizeHintForColumn's width and columnDidSizeToFit is emitted. A change of the rows or of
    // the column's values meanwhile starts the search again; a column removed meanwhile is left.
    void sizeColumnToFit(int column);
    // The width of the column `identifier` where no layout gives one: its usual text
    // (TVKListCellsDelegate::usualTextOfColumn) whole in the table's font and style. Kept until
    // the font or the style changes.
    int defaultWidthOfColumn(const QString &identifier) const;
    // The option with which the table has its cells drawn and sized (initViewItemOption).
    QStyleOptionViewItem cellOption() const;

    // Whether more than one row is selected (a click on one of them then selects it alone).
    bool selectionHoldsSeveralRows() const;

    // Ends the edit of a cell, if one is open, as a click elsewhere does: an acceptable text is
    // committed, a refused one beeps and the cell shows its value again.
    void commitEditing();

signals:
    // The column sized to fit has its new width (which may be the one it had).
    void columnDidSizeToFit(int column);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // The column-drag rules of the existence column; the header has moved the column already.
    bool columnMayMove(int column, int newTableIndex) const;
    void post(const QString &name);
    // Resizes of `window` begin live resizes; its did-end-live-resize ends them.
    void followWindow(QWidget *window);
    void reloadAllCellsInPlace();
    QPixmap snapshotOfCell(const QModelIndex &index, const QSize &size) const;
    // The delegate of a column's cells: its own (attribute columns) or the table's.
    const TVKListCellsDelegate *cellsDelegateForColumn(int column) const;
    void beginSizeToFit(const QString &identifier);
    // After a reset of the rows: the cell of m_currentCell's item is current again.
    void restoreCurrentCell();
    // The logical index of the first shown column in table order, -1 when none is shown.
    int firstShownColumn() const;

    // Declared first: the column set works on the header.
    TVKListTableHeaderView *m_header;
    // The header's own selection, always empty (see setSelectionModel).
    QPointer<QItemSelectionModel> m_headerSelection;
    TVKListTableColumnSet *m_columns;
    TVKListDelegate *m_delegate;
    TVKListExtraDelegate *m_extraDelegate;
    std::function<bool()> m_itemDeleteIsAllowed;
    std::function<void()> m_showOrHideQuickLookPanel;
    bool m_layoutFlag = false;
    bool m_sortFlag = false;
    bool m_columnDragged = false;
    // Set by a double click until the next press: the delayed edit that a click on a selected
    // row asks for does not happen.
    bool m_delayedEditCancelled = false;
    TVKListTableViewTrackingAreaOwner *m_trackingAreaOwner = nullptr;
    std::optional<CachedCellViews> m_cachedCellViews;
    QPointer<QWidget> m_followedWindow;
    platform::NotificationToken m_liveResizeEnd;
    bool m_inLiveResize = false;
    // The current cell as it was last set: a reset clears the current index without a word, and
    // the rows are replaced before the reset, so the item is known only from here.
    struct CurrentCell
    {
        std::optional<quint64> itemId;
        int row = -1;
        int column = -1;
    };
    CurrentCell m_currentCell;
    QMetaObject::Connection m_modelReset;
    // By column identifier.
    QHash<QString, QPointer<TVKListWidestTextSearch>> m_sizeToFitSearches;
    mutable QHash<QString, int> m_defaultWidths;
};
