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
// acceptable input, so Return and Tab keep the editor open with the text the user typed, and a
// message by the cell says why ("“abc” is not a number.", the type's own words): an editor that
// only beeps looks stuck, on desktops that play no beep all the more. Leaving the cell in another
// way ends the edit without a commit (Qt's delegates commit only acceptable input). Main thread
// only.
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

    // Whether the edit must go on because the column refuses the text: then it beeps and shows
    // why by the cell. Return and Tab ask it, in the editor and in the library window alike.
    bool refusesToEndEditing();

    // The refusal's words, "%1" standing for the text (trimmed); "“%1” is not a valid value."
    // unless set.
    void setRefusalMessage(const QString &message) { m_refusalMessage = message; }
    // The message shown by the cell, until the text is edited again or the editor goes; null
    // while none is shown.
    QWidget *refusalMessageView() const;

    // Posts kNSControlTextDidEndEditingNotification: the delegate calls it where Qt commits
    // (TVKListCellsDelegate).
    void postDidEndEditing();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showRefusal();
    void hideRefusal();

    QString m_refusalMessage;
    QWidget *m_refusalView = nullptr;
    QPersistentModelIndex m_index;
    std::optional<quint64> m_itemId;
    ObjectValueForString m_objectValueForString;
};
