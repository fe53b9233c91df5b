#pragma once

#include "views/list/TVKListNotificationObserver.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace platform {
struct Notification;
}
class TVKListCellEditor;

// Turns an edit of a cell of the item list into one undoable change of the item that the row
// showed when the edit began, through the library's item-value setter (which names the step
// "“Name” Change", or after the attribute, and changes nothing when the value is the same).
//
// It follows the cell editors' text notifications of every list and acts on those of an
// eligible field: a cell editor of this list's table, in the name column or an attribute column
// (an identifier that parses as a UUID). Text edited anywhere else is ignored.
//
// State per editor: `editingStarted` is set by the user's first change of its text and ends with
// the edit, whichever way it ends (committed, refused, a failure, or the editor closed without a
// commit). A flag shared by all edits would outlive a failed commit and make the next edit that
// the user leaves without typing commit its text again, read back through the type and possibly
// changed. The list is not reloaded after a commit: the cell already shows the new text.
class TVKListTableViewEditingNotificationObserver final : public TVKListNotificationObserver
{
public:
    explicit TVKListTableViewEditingNotificationObserver(
        TVKListViewControllerInterface *listViewController);
    ~TVKListTableViewEditingNotificationObserver() override;

    // The built-in columns edited in place.
    const QStringList &builtInIdentifiers() const { return m_builtInIdentifiers; }
    // Whether the user has changed the text of `editor` in an edit not yet ended.
    bool editingStarted(const QObject *editor) const { return m_editingStarted.contains(editor); }

private:
    struct EligibleField
    {
        TVKListCellEditor *editor;
        int row;
        QString identifier;
    };
    std::optional<EligibleField> eligibleField(const platform::Notification &notification) const;
    void textDidChange(const platform::Notification &notification);
    void textDidEndEditing(const platform::Notification &notification);
    // Commits the edit of `field`; false (logged, alerted) when the row shows no item.
    void commit(const EligibleField &field);

    QStringList m_builtInIdentifiers;
    // The editors whose text the user has changed; an editor leaves it when its edit ends or
    // when it is destroyed.
    QSet<const QObject *> m_editingStarted;
    // Context of the editors' destroyed connections, so that they end with this observer.
    QObject m_context;
};
