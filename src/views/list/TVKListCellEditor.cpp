#include "views/list/TVKListCellEditor.h"

#include "companion/widgets/QLMObjectValueValidator.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

TVKListCellEditor::TVKListCellEditor(const QModelIndex &index, std::optional<quint64> itemId,
                                     ObjectValueForString objectValueForString, QWidget *parent)
    : QLineEdit(parent)
    , m_index(index)
    , m_itemId(itemId)
    , m_objectValueForString(std::move(objectValueForString))
{
    setFrame(false);
    setValidator(new QLMObjectValueValidator(m_objectValueForString, this));
    // textEdited comes from the user's typing only; setText (the cell's value going in) is
    // silent, so a cell left without typing has no change to commit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        platform::NotificationCenter::defaultCenter()->post(
            platform::widgets::kControlTextDidChangeNotification, static_cast<QObject *>(this));
    });
}

TVKListCellEditor::~TVKListCellEditor() = default;

TVKListCellEditor *TVKListCellEditor::editorForCell(const QModelIndex &index,
                                                    ObjectValueForString objectValueForString,
                                                    QWidget *parent)
{
    const QVariant itemId = index.data(TVKListDataSource::kItemIdRole);
    return new TVKListCellEditor(
        index, itemId.isValid() ? std::optional(itemId.toULongLong()) : std::nullopt,
        std::move(objectValueForString), parent);
}

std::optional<QVariant> TVKListCellEditor::objectValue() const
{
    return m_objectValueForString ? m_objectValueForString(text()) : std::nullopt;
}

bool TVKListCellEditor::refusesToEndEditing() const
{
    if (hasAcceptableInput()) {
        return false;
    }
    platform::Alerts::beep();
    return true;
}

void TVKListCellEditor::postDidEndEditing()
{
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::kControlTextDidEndEditingNotification, static_cast<QObject *>(this));
}
