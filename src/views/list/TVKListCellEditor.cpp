#include "views/list/TVKListCellEditor.h"

#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QValidator>

namespace {

// Acceptable input is what the column turns into a value; anything else may still become one
// while the user types, so it is intermediate (never invalid, which would block the keystroke).
class ObjectValueValidator final : public QValidator
{
public:
    ObjectValueValidator(TVKListCellEditor::ObjectValueForString objectValueForString,
                         QObject *parent)
        : QValidator(parent), m_objectValueForString(std::move(objectValueForString))
    {
    }

    State validate(QString &input, int &) const override
    {
        return m_objectValueForString(input).has_value() ? Acceptable : Intermediate;
    }

private:
    TVKListCellEditor::ObjectValueForString m_objectValueForString;
};

} // namespace

TVKListCellEditor::TVKListCellEditor(const QModelIndex &index, std::optional<quint64> itemId,
                                     ObjectValueForString objectValueForString, QWidget *parent)
    : QLineEdit(parent)
    , m_index(index)
    , m_itemId(itemId)
    , m_objectValueForString(std::move(objectValueForString))
{
    setFrame(false);
    setValidator(new ObjectValueValidator(m_objectValueForString, this));
    // textEdited comes from the user's typing only; setText (the cell's value going in) is
    // silent, so a cell left without typing has no change to commit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        platform::NotificationCenter::defaultCenter()->post(kNSControlTextDidChangeNotification,
                                                            static_cast<QObject *>(this));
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
    platform::NotificationCenter::defaultCenter()->post(kNSControlTextDidEndEditingNotification,
                                                        static_cast<QObject *>(this));
}
