#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <Qt>

class QAction;
class QMimeData;
class QObject;
class QWidget;

// What a drop brings along: the dragged data, the widget the drag started in (null for a drag
// from another process) and the window that receives it.
struct TVKDraggingInfo
{
    const QMimeData *draggingPasteboard = nullptr;
    QPointer<QObject> draggingSource;
    QPointer<QWidget> draggingDestinationWindow;
};

// The widget facet of a sidebar row, beside TVKGeneralSidebarItemProtocol (storage): drops from
// outside the sidebar, the cell and row views that show it, and its context menu. Every sidebar
// row implements both.
//
// The sidebar first takes a cell view registered under cellViewIdentifier(), makes one with
// newCellView() only when there is none (no view at all is a broken invariant), and fills it
// with populateExistingCellView(). Custom row views follow the same sequence when
// rowViewIdentifier() names one. Outside drops are offered to a row only when no sheet is up, its
// acceptedDropTypes() include a type that the drag offers, it has a row, and, when it is the
// selected row, acceptsDropIfSelfIsSelectedForType() says yes; then validateDrop() decides the
// operation and acceptDrop() does the work. Main thread only.
class TVKGeneralSidebarItemViewProtocol
{
public:
    virtual ~TVKGeneralSidebarItemViewProtocol() = default;

    // validateDrop:proposedChildIndex: — the operation offered (Qt::IgnoreAction for none).
    virtual Qt::DropAction validateDrop(const TVKDraggingInfo &info, int proposedChildIndex) = 0;
    // acceptDrop:childIndex: — performs the drop; whether it was taken.
    virtual bool acceptDrop(const TVKDraggingInfo &info, int childIndex) = 0;

    virtual QString cellViewIdentifier() const = 0;
    // A cell view made when none can be reused; may be null.
    virtual QWidget *newCellView() = 0;
    virtual void populateExistingCellView(QWidget *view) = 0;
    // The identifier of a custom row view; a null QString for the standard one.
    virtual QString rowViewIdentifier() const = 0;
    virtual QWidget *newRowView() = 0;
    virtual void populateExistingRowView(QWidget *view) = 0;

    // The row's context menu: new actions, children of `parent`.
    virtual QList<QAction *> menuItems(QObject *parent) = 0;

    // The cell view that the sidebar's interface registers for stored and Library rows.
    static inline const QString kRegularItemCellViewIdentifier
        = QStringLiteral("com.quillmarsh.Tamsel.sidebar.regularitemcellview");
};
