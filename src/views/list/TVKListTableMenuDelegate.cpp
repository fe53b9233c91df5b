/*
 * Keeps a template menu of the list commands and fills the visible menu from it at each opening. A
 * click's row is stored first; showing the menu then triggers the rebuild, which reads that row,
 * adjusts the selection and copies the commands, and validation follows on the copies. Clicks
 * arrive only after attachToTableView() has been called. Both menus are children of the table, so
 * all three are held by weak pointers and checked before use.
 */
#include "views/list/TVKListTableMenuDelegate.h"

#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/Sheet.h"
#include "views/list/TVKListTableView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

using namespace Qt::StringLiterals;
using platform::widgets::ActionRouter;

namespace {

struct ListCommand
{
    QString title; // empty: a separator
    QString action;
};

// The list commands of the contextual menu, under the table's action names. Open is retitled
// "Open…" by the table's validation when it will ask first.
const QList<ListCommand> &listCommands()
{
    static const QList<ListCommand> commands{
        {u"Open"_s, u"listOpen"_s},
        {u"Show in File Manager"_s, u"listShowInFinder"_s},
        {},
        {u"Refresh File System Attributes"_s, u"listRefreshFileSystemAttributes"_s},
        {u"Sync Name to File Name…"_s, u"listSyncNameToFileName"_s},
        {u"Sync File Name to Name"_s, u"listSyncFileNameToName"_s},
        {},
        {u"Relocate File…"_s, u"listRelocateFile"_s},
        {u"Relocate Based on Last Known File Name…"_s, u"listRelocateBasedOnLastKnownFileName"_s},
        {},
        {u"Delete"_s, u"listDelete"_s},
    };
    return commands;
}

} // namespace

TVKListTableMenuDelegate::TVKListTableMenuDelegate(TVKListTableView *tableView, QObject *parent)
    : QObject(parent)
    , m_tableView(tableView)
    , m_templateMenu(new QMenu(tableView))
    , m_menu(new QMenu(tableView))
{
    m_templateMenu->setObjectName(u"listTableTemplateMenu"_s);
    for (const ListCommand &command : listCommands()) {
        if (command.title.isEmpty()) {
            m_templateMenu->addSeparator();
        } else {
            ActionRouter::bindItem(m_templateMenu->addAction(command.title), command.action);
        }
    }
    m_menu->setObjectName(u"listTableMenu"_s);
    // Rebuilt first, then its items validated: the two run in the order they were connected.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_menu) {
            menuNeedsUpdate(m_menu);
        }
    });
    ActionRouter::validateItemsOnShow(m_menu);
}

TVKListTableMenuDelegate::~TVKListTableMenuDelegate()
{
    // Null if the table went first and took its menus along; deleting null does nothing.
    delete m_menu.data();
    delete m_templateMenu.data();
}

void TVKListTableMenuDelegate::attachToTableView()
{
    if (!m_tableView) {
        return;
    }
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // A unique connection, so attaching twice does not open the menu twice for one click.
    connect(m_tableView, &QWidget::customContextMenuRequested, this,
            &TVKListTableMenuDelegate::popUpMenuForViewportPoint, Qt::UniqueConnection);
}

void TVKListTableMenuDelegate::popUpMenuForViewportPoint(const QPoint &point)
{
    if (!m_tableView || !m_menu) {
        return;
    }
    // Must be set before popup(), which emits aboutToShow and so runs menuNeedsUpdate() with this
    // row.
    m_clickedRow = m_tableView->rowAt(point.y());
    m_menu->popup(m_tableView->viewport()->mapToGlobal(point));
    // The rebuild has run by now, so an empty menu means there was nothing to offer for this
    // click.
    if (m_menu->isEmpty()) {
        m_menu->hide();
    }
}

void TVKListTableMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (!menu) {
        return;
    }
    // Cleared before the checks, so that each early return leaves an empty menu rather than the
    // commands of the last click.
    menu->clear();
    TVKListTableView *table = m_tableView.data();
    QAbstractItemModel *model = table ? table->model() : nullptr;
    QItemSelectionModel *selection = table ? table->selectionModel() : nullptr;
    if (!table || !model || !selection || m_clickedRow < 0 || m_clickedRow >= model->rowCount()
        || platform::widgets::Sheet::hasAttachedSheet(table->window())) {
        return;
    }
    // With rows 2 to 5 selected, a click on row 4 keeps all four for the commands; a click on row
    // 8 leaves row 8 alone selected. The current index moves with NoUpdate, so only the select()
    // call changes the selection.
    if (!selection->isRowSelected(m_clickedRow)) {
        selection->setCurrentIndex(model->index(m_clickedRow, 0), QItemSelectionModel::NoUpdate);
        selection->select(QItemSelection(model->index(m_clickedRow, 0),
                                         model->index(m_clickedRow, model->columnCount() - 1)),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (!m_templateMenu) {
        return;
    }
    // The copies keep this pointer until the next rebuild; being weak, it gives null rather than a
    // dangling table.
    const QPointer<TVKListTableView> start(table);
    const QList<QAction *> templateItems = m_templateMenu->actions();
    for (const QAction *templateItem : templateItems) {
        if (templateItem->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // Only text and action name are taken over. When validation retitles the copy to "Open…",
        // the template keeps "Open" for the next rebuild.
        ActionRouter::bindItem(menu->addAction(templateItem->text()),
                               ActionRouter::actionOfItem(templateItem),
                               [start]() -> QWidget * { return start.data(); });
    }
}
