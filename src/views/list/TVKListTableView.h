#pragma once

#include "platform/widgets/ActionRouter.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>

class QMimeData;
class TVKListDelegate;
class TVKListExtraDelegate;
class TVKListTableColumnSet;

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
// attribute columns). A double click opens: it selects the row and posts
// kTVKListTableViewRowDoubleClickedNotification, and never begins an edit. Main thread only.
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

    // The width a double click on a header divider gives the column (size to fit).
    int sizeHintForColumn(int column) const override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    // The column-drag rules of the existence column; the header has moved the column already.
    bool columnMayMove(int column, int newTableIndex) const;
    void post(const QString &name);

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
};
