/*
 * Stores what the user typed into a list cell once the edit ends. A text change marks the cell's
 * editor as started, and the end of editing commits only a marked editor, so a cell opened and
 * left without typing writes nothing. Both notifications pass the same filter, which ties the
 * sender to a row and a column of this list's table. The commit then checks the row against the
 * items helper and hands it the value, to be recorded for undo.
 */
#include "views/list/TVKListTableViewEditingNotificationObserver.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

using namespace Qt::StringLiterals;

TVKListTableViewEditingNotificationObserver::TVKListTableViewEditingNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController), m_builtInIdentifiers{TVKItemKeys::name}
{
    observe(platform::widgets::kControlTextDidChangeNotification,
            [this](const platform::Notification &notification) { textDidChange(notification); });
    observe(
        platform::widgets::kControlTextDidEndEditingNotification,
        [this](const platform::Notification &notification) { textDidEndEditing(notification); });
}

TVKListTableViewEditingNotificationObserver::~TVKListTableViewEditingNotificationObserver()
    = default;

// The notifications can come from other text controls too, so everything that is not a cell editor
// in an accepted column of this table gives nothing. A row or column of -1, as when the edited row
// has gone, is refused here, which lets the commit test only the upper bound.
std::optional<TVKListTableViewEditingNotificationObserver::EligibleField>
TVKListTableViewEditingNotificationObserver::eligibleField(
    const platform::Notification &notification) const
{
    auto *editor = qobject_cast<TVKListCellEditor *>(notification.sender.data());
    const TVKListViewControllerInterface *list = listViewController();
    const auto *table = list ? qobject_cast<const TVKListTableView *>(list->tableView()) : nullptr;
    if (!editor || !table || !table->columns()) {
        return std::nullopt;
    }
    const int row = table->rowForView(editor);
    const int column = table->columnForView(editor);
    if (row < 0 || column < 0) {
        return std::nullopt;
    }
    const QString identifier = table->columns()->identifier(column);
    // Accepted are the built-in name column and columns whose identifier is a UUID.
    if (identifier.isEmpty()
        || !(m_builtInIdentifiers.contains(identifier) || QLMUuid::isUuidString(identifier))) {
        return std::nullopt;
    }
    return EligibleField{editor, row, identifier};
}

void TVKListTableViewEditingNotificationObserver::textDidChange(
    const platform::Notification &notification)
{
    const std::optional<EligibleField> field = eligibleField(notification);
    // Only the first change of an edit counts. Returning on later ones also keeps the connection
    // below to one per edit.
    if (!field || m_editingStarted.contains(field->editor)) {
        return;
    }
    m_editingStarted.insert(field->editor);
    // An editor closed without a commit (Escape, a refused text, a reload) ends its edit too.
    const QObject *editor = field->editor;
    // When this signal arrives the editor is already being destroyed, so its pointer serves only
    // as a key and is not dereferenced. A mark left behind could match a later editor at the same
    // address and make an untouched edit commit.
    QObject::connect(field->editor, &QObject::destroyed, &m_context,
                     [this, editor] { m_editingStarted.remove(editor); });
}

void TVKListTableViewEditingNotificationObserver::textDidEndEditing(
    const platform::Notification &notification)
{
    const std::optional<EligibleField> field = eligibleField(notification);
    if (!field || !m_editingStarted.contains(field->editor)) {
        return;
    }
    // Whatever follows, this edit is over.
    m_editingStarted.remove(field->editor);
    // The mark is gone already, so the connection has no more use. If it stayed, typing again in
    // the same editor would add a second one.
    QObject::disconnect(field->editor, &QObject::destroyed, &m_context, nullptr);
    commit(*field);
}

void TVKListTableViewEditingNotificationObserver::commit(const EligibleField &field)
{
    const std::optional<QVariant> value = field.editor->objectValue();
    // The editor does not let a refused text through; should one come, it changes nothing.
    if (!value) {
        return;
    }
    TVKListViewControllerInterface *list = listViewController();
    TVKInnerLibraryViewControllerInterface *inner
        = list ? list->innerLibraryViewController() : nullptr;
    TVKInnerLibraryItemsHelper *itemsHelper = inner ? inner->innerLibraryItemsHelper() : nullptr;
    if (!itemsHelper) {
        return;
    }
    const TVKInnerLibraryItemsHelper::Rows &rows
        = itemsHelper->filteredAndSortedItemsPossiblySearchFiltered();
    // The row indexes the list as filtered and searched at this moment, which may be shorter than
    // when the edit began. With 3 rows, row 3 stops here, before the unchecked access below.
    if (field.row >= qsizetype(rows.size())) {
        QLM_ERROR(u"Warning: Row out of bounds (%1/%2). Should never happen."_s.arg(field.row).arg(
            rows.size()));
        inner->genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // The row must show an item, and the edit goes to the one it showed when the edit began.
    if (!itemsHelper->allItemsSet().contains(rows[std::size_t(field.row)])
        || !field.editor->itemId()) {
        QLM_ERROR(u"Warning: Invalid item class. Should never happen."_s);
        inner->genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // The target is the editor's own item id, not the item now at the row: if a sort moved another
    // item there during the edit, that item stays untouched. The column's identifier is the key
    // for the name and UUID columns alike.
    itemsHelper->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        *value, {*field.editor->itemId()}, field.identifier);
}
