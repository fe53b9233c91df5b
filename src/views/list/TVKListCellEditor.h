#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The line edit in which a cell of the item list is edited. It knows the cell it edits (the
// index, which follows the row while the rows move) and the id of the item that the row showed
// when editing began: a reload may put another item in that row before the edit ends, and the
// edit belongs to the item the user saw.
//
// Its object value is what its column makes of the text: the text itself for the name, the
// value of the attribute's type for an attribute column. A text the column refuses is not
// acceptable input, so Return keeps the editor open with the text the user typed; leaving the
// cell in another way ends the edit without a commit (Qt's delegates commit only acceptable
// input). Main thread only.
class TVKListCellEditor final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListCellEditor)

public:
    // The value of a text: nil (invalid) for none, std::nullopt for a refused text.
    using ObjectValueForString = std::function<std::optional<QVariant>(const QString &string)>;

    TVKListCellEditor(const QModelIndex &index, std::optional<quint64> itemId,
                      ObjectValueForString objectValueForString, QWidget *parent);
    ~TVKListCellEditor() override;

    // An editor for the cell `index` of the list's data source, remembering the row's item.
    static TVKListCellEditor *editorForCell(const QModelIndex &index,
                                            ObjectValueForString objectValueForString,
                                            QWidget *parent);

    // Invalid once the row is gone (a reset of the list).
    QPersistentModelIndex index() const { return m_index; }
    // The item the row showed when editing began; none when the row showed none.
    std::optional<quint64> itemId() const { return m_itemId; }
    // The value of the current text, std::nullopt when the text is refused.
    std::optional<QVariant> objectValue() const;

    // Whether the edit must go on because the column refuses the text: then it beeps. Return
    // asks it, in the editor and in the library window alike.
    bool refusesToEndEditing() const;

    // Posts kNSControlTextDidEndEditingNotification: the delegate calls it where Qt commits
    // (TVKListCellsDelegate).
    void postDidEndEditing();

private:
    QPersistentModelIndex m_index;
    std::optional<quint64> m_itemId;
    ObjectValueForString m_objectValueForString;
};
