/*
 * Edits the text of one cell and lets the column's conversion function decide what it is worth.
 * That function goes to the validator and also yields objectValue. A refused attempt to finish
 * shows a message, which typing or hiding the editor takes down again. Typing and the end of the
 * edit are announced through the notification center with the editor as the object.
 */
#include "views/list/TVKListCellEditor.h"

#include "companion/widgets/QLMObjectValueValidator.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QLabel>

TVKListCellEditor::TVKListCellEditor(const QModelIndex &index, std::optional<quint64> itemId,
                                     ObjectValueForString objectValueForString, QWidget *parent)
    : QLineEdit(parent)
    , m_refusalMessage(QStringLiteral("\u201C%1\u201D is not a valid value."))
    , m_index(index)
    , m_itemId(itemId)
    , m_objectValueForString(std::move(objectValueForString))
{
    setFrame(false);
    // Takes the member, since the parameter was moved from in the initializer list and may be
    // empty by now.
    setValidator(new QLMObjectValueValidator(m_objectValueForString, this));
    // textEdited comes from the user's typing only; setText (the cell's value going in) is
    // silent, so a cell left without typing has no change to commit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // The message quotes the text as it was refused, so it is out of date at the first change.
        hideRefusal();
        platform::NotificationCenter::defaultCenter()->post(
            platform::widgets::kControlTextDidChangeNotification, static_cast<QObject *>(this));
    });
}

TVKListCellEditor::~TVKListCellEditor() = default;

TVKListCellEditor *TVKListCellEditor::editorForCell(const QModelIndex &index,
                                                    ObjectValueForString objectValueForString,
                                                    QWidget *parent)
{
    // A row without an id gives an invalid QVariant. It is kept as no id, because toULongLong()
    // would turn it into 0, which reads like a real one.
    const QVariant itemId = index.data(TVKListDataSource::kItemIdRole);
    return new TVKListCellEditor(
        index, itemId.isValid() ? std::optional(itemId.toULongLong()) : std::nullopt,
        std::move(objectValueForString), parent);
}

std::optional<QVariant> TVKListCellEditor::objectValue() const
{
    // Without a conversion function every text counts as refused.
    return m_objectValueForString ? m_objectValueForString(text()) : std::nullopt;
}

bool TVKListCellEditor::refusesToEndEditing()
{
    // Asks the validator about the current text. Accepted text leaves without side effects, and
    // ending the edit is then up to the caller.
    if (hasAcceptableInput()) {
        return false;
    }
    platform::Alerts::beep();
    showRefusal();
    return true;
}

QWidget *TVKListCellEditor::refusalMessageView() const
{
    // The label is kept after hiding, so the pointer alone does not tell whether a message is
    // showing.
    return m_refusalView && m_refusalView->isVisible() ? m_refusalView : nullptr;
}

void TVKListCellEditor::showRefusal()
{
    // Made at the first refusal and reused for later ones.
    if (!m_refusalView) {
        // A window of the tooltip kind, so that the message may reach past the table's edge and
        // takes neither the focus nor the pointer's clicks; it goes with the editor.
        auto *label = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        label->setObjectName(QStringLiteral("refusalMessage"));
        label->setTextFormat(Qt::PlainText);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setBackgroundRole(QPalette::ToolTipBase);
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Box);
        label->setMargin(4);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        m_refusalView = label;
    }
    auto *label = static_cast<QLabel *>(m_refusalView);
    // With the default message, a typed "  abc " reads “abc” is not a valid value.
    label->setText(m_refusalMessage.arg(text().trimmed()));
    // A reused label keeps the size of its last text, so it is fitted again before it is placed.
    // Being a window, it needs screen coordinates.
    label->adjustSize();
    // Just below the cell, where the eye is.
    label->move(mapToGlobal(QPoint(0, height() + 1)));
    label->show();
    label->raise();
}

void TVKListCellEditor::hideRefusal()
{
    if (m_refusalView) {
        m_refusalView->hide();
    }
}

void TVKListCellEditor::hideEvent(QHideEvent *event)
{
    // Qt does not hide a child that is a window along with its parent, so the message would stay
    // on screen without this.
    hideRefusal();
    QLineEdit::hideEvent(event);
}

void TVKListCellEditor::postDidEndEditing()
{
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::kControlTextDidEndEditingNotification, static_cast<QObject *>(this));
}
