/*
 * Fills a table header's context menu afresh at each opening and turns a chosen item into hiding a
 * column, or into moving and showing it. A click stores its point, then popup() emits aboutToShow,
 * which rebuilds the items; the chosen item later reads the stored point to find the column's new
 * place. Each column item carries an identifier rather than an index, and the column is looked up
 * again when the item is chosen. A failed read of the attributes file leads to an alert, queued
 * from the opening and held back while the menu is visible.
 */
#include "views/list/TVKListHeaderMenuDelegate.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Moves `moved` next to `reference` in the table order, as the program's change: with the
// layout and sort flags set, so that nothing counts as the user's.
void moveWithoutAnimatingTableColumn(TVKListTableView *table, int moved, bool toTheLeft,
                                     int reference)
{
    TVKListTableColumnSet *columns = table->columns();
    QList<int> order = columns->tableOrder();
    // A column cannot be placed next to itself, and both columns must be in the order, or the
    // index taken below would be -1.
    if (order.isEmpty() || moved == reference || !order.contains(moved)
        || !order.contains(reference)) {
        return;
    }
    // The target is counted in the order without the moved column. With order 0, 1, 2, 3, moving 0
    // next to 2 first leaves 1, 2, 3, where 2 has index 1. Left of it is then position 1 (1, 0, 2,
    // 3) and right of it position 2 (1, 2, 0, 3).
    order.removeOne(moved);
    const qsizetype referenceIndex = order.indexOf(reference);
    // Only the move lies between the flags. Showing the column afterwards is outside them and
    // counts as the user's change.
    table->setColumnLayoutIsChangingNotBecauseOfUserAction(true);
    table->setSortDescriptorsAreChangingNotBecauseOfUserAction(true);
    columns->moveColumn(moved, int(toTheLeft ? referenceIndex : referenceIndex + 1));
    table->setSortDescriptorsAreChangingNotBecauseOfUserAction(false);
    table->setColumnLayoutIsChangingNotBecauseOfUserAction(false);
}

} // namespace

const QStringList &TVKListHeaderMenuDelegate::firstGroupIdentifiers()
{
    // The list is built at the first call and lives until the program ends, so the returned
    // reference stays valid. Its order is the order in the menu.
    static const QStringList identifiers{TVKItemKeys::name, TVKItemKeys::dateAdded};
    return identifiers;
}

const QStringList &TVKListHeaderMenuDelegate::secondGroupIdentifiers()
{
    static const QStringList identifiers{
        TVKItemKeys::lastResolvedFileContentModificationDate,
        TVKItemKeys::lastResolvedFileCreationDate,
        TVKItemKeys::lastResolvedFileExtension,
        TVKItemKeys::lastResolvedFileName,
        TVKItemKeys::lastResolvedFilePath,
        TVKItemKeys::lastResolvedFileSize,
    };
    return identifiers;
}

TVKListHeaderMenuDelegate::TVKListHeaderMenuDelegate(
    TVKListTableView *tableView, TVKListViewControllerInterface *listViewController,
    QObject *parent)
    : QObject(parent)
    , m_tableView(tableView)
    , m_listViewController(listViewController)
    , m_menu(new QMenu(tableView))
{
    m_menu->setObjectName(u"listHeaderMenu"_s);
    // The menu is a child of the table and can be deleted before this object, hence the check of
    // the weak pointer.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_menu) {
            menuNeedsUpdate(m_menu);
        }
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        if (m_failureAfterClosing) {
            // The failure is copied and the slot emptied before the alert is queued, so each
            // stored failure is shown once, and after the hiding has finished.
            const AlertCustom::Failure failure = *m_failureAfterClosing;
            m_failureAfterClosing.reset();
            platform::Dispatch::mainAsync(this,
                                          [failure] { AlertCustom::failureModalAlert(failure); });
        }
    });
}

void TVKListHeaderMenuDelegate::showFailureOnceTheMenuIsClosed(const AlertCustom::Failure &failure)
{
    // A modal alert over an open menu would take its clicks; the menu shows the built-in columns
    // still, so the alert waits until the user is done with it.
    if (m_menu && m_menu->isVisible()) {
        // There is one slot: a later failure during the same opening replaces the earlier one.
        m_failureAfterClosing = failure;
        return;
    }
    AlertCustom::failureModalAlert(failure);
}

TVKListHeaderMenuDelegate::~TVKListHeaderMenuDelegate()
{
    // If the table was destroyed first it has deleted the menu as its child. The weak pointer is
    // then null and deleting it does nothing.
    delete m_menu.data();
}

void TVKListHeaderMenuDelegate::attachToTableView()
{
    if (!m_tableView) {
        return;
    }
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The unique connection keeps a second attach from connecting again, so one click opens the
    // menu once.
    connect(header, &QWidget::customContextMenuRequested, this,
            &TVKListHeaderMenuDelegate::popUpMenuForHeaderPoint, Qt::UniqueConnection);
}

void TVKListHeaderMenuDelegate::popUpMenuForHeaderPoint(const QPoint &point)
{
    if (!m_tableView || !m_menu) {
        return;
    }
    // popup() returns before the user chooses, so the point has to be kept for menuItemSelected().
    // It stays in viewport coordinates, which logicalIndexAt() expects.
    m_clickedPoint = point;
    m_menu->popup(m_tableView->horizontalHeader()->viewport()->mapToGlobal(point));
    // A menu with nothing in it (a sheet is up) is not shown.
    if (m_menu->isEmpty()) {
        m_menu->hide();
    }
}

void TVKListHeaderMenuDelegate::addColumnItem(QMenu *menu, const QString &identifier)
{
    TVKListTableColumnSet *columns = m_tableView->columns();
    const int column = columns->indexOfIdentifier(identifier);
    // A column the table does not have gets no item, so the identifier groups may name more than
    // the table holds.
    if (column < 0) {
        return;
    }
    // Attribute names are the user's: an "&" is a letter, not a shortcut mark.
    QAction *item = menu->addAction(columns->column(column).title.replace(u'&', u"&&"_s));
    item->setData(identifier);
    item->setCheckable(true);
    item->setChecked(!columns->isHidden(column));
    // The item of a shown column starts checked; a click unchecks it and passes false, and setting
    // it back to true lets menuItemSelected() read "shown" and hide the column. setChecked() does
    // not emit triggered, so this does not run again.
    connect(item, &QAction::triggered, this, [this, item](bool checked) {
        // Triggering has toggled the check mark: the choice is read with the state shown.
        item->setChecked(!checked);
        menuItemSelected(item);
    });
}

void TVKListHeaderMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (!menu) {
        return;
    }
    // Clearing comes before every other exit, so an opening never offers the items of an earlier
    // one.
    menu->clear();
    if (!m_tableView || platform::widgets::Sheet::hasAttachedSheet(m_tableView->window())) {
        return;
    }
    for (const QString &identifier : firstGroupIdentifiers()) {
        addColumnItem(menu, identifier);
    }
    menu->addSeparator();
    for (const QString &identifier : secondGroupIdentifiers()) {
        addColumnItem(menu, identifier);
    }

    TVKListViewControllerInterface *list = m_listViewController.data();
    TVKInnerLibraryViewControllerInterface *inner
        = list ? list->innerLibraryViewController() : nullptr;
    if (!inner) {
        return;
    }
    QList<QUuid> uuids;
    platform::Error error;
    if (!TVKInnerLibraryAttributesFileWeakHelper(inner).attributeUuids(&uuids, nullptr, nullptr,
                                                                       &error)) {
        QLM_ERROR(u"Unable to obtain attributes. Error: "_s + error.description());
        // Not inside the menu's opening: the alert runs an event loop of its own.
        const AlertCustom::Failure failure = AlertCustom::attributesFileFailure(
            inner->libraryName(), error, ErrorCustom::Access::Read,
            u"The menu offers no columns of custom attributes; Tamsel keeps the file as it is."_s);
        platform::Dispatch::mainAsync(this,
                                      [this, failure] { showFailureOnceTheMenuIsClosed(failure); });
        return;
    }
    // The columns are collected before anything is added, so that no separator is left at the end
    // when the table has none of the attributes.
    QStringList attributeColumns;
    for (const QUuid &uuid : std::as_const(uuids)) {
        const QString identifier = QLMUuid::canonicalString(uuid);
        if (m_tableView->columns()->indexOfIdentifier(identifier) >= 0) {
            attributeColumns.append(identifier);
        }
    }
    if (attributeColumns.isEmpty()) {
        return;
    }
    menu->addSeparator();
    for (const QString &identifier : std::as_const(attributeColumns)) {
        addColumnItem(menu, identifier);
    }
}

void TVKListHeaderMenuDelegate::menuItemSelected(QAction *sender)
{
    TVKListTableView *table = m_tableView.data();
    // An action whose data is not a string names no column and is ignored.
    if (!table || !sender || sender->data().typeId() != QMetaType::QString) {
        return;
    }
    TVKListTableColumnSet *columns = table->columns();
    const int column = columns->indexOfIdentifier(sender->data().toString());
    if (column < 0) {
        return;
    }
    // The check mark still shows the state before the choice: checked means the column is visible
    // and is to be hidden.
    if (sender->isChecked()) {
        columns->setHidden(column, true);
    } else {
        QHeaderView *header = table->horizontalHeader();
        const int clicked = header->logicalIndexAt(m_clickedPoint);
        if (clicked < 0) {
            // Right of the last column: after the last column, shown or not.
            moveWithoutAnimatingTableColumn(table, column, false,
                                            columns->tableOrder().constLast());
        } else if (header->visualIndex(clicked) != 0) {
            moveWithoutAnimatingTableColumn(table, column, true, clicked);
        } else {
            // The first column: the existence column keeps its place in front.
            const bool existenceInFront = !columns->isHidden(clicked)
                && columns->identifier(clicked) == TVKItemKeys::lastResolvedExistenceStatus;
            // A click on a visible existence column in front puts the new column at position 1, to
            // its right; a click on another first column puts the new one at position 0.
            moveWithoutAnimatingTableColumn(table, column, !existenceInFront, clicked);
        }
        // The column is shown after the move, so it appears in its new place at once.
        columns->setHidden(column, false);
    }
    table->viewport()->update();
    table->horizontalHeader()->viewport()->update();
}
