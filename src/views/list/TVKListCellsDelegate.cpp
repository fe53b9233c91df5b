#include "views/list/TVKListCellsDelegate.h"

#include "platform/Alert.h"
#include "platform/Log.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListTableView.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// The room a text field leaves around its text.
constexpr int kSizeToFitPadding = 6;
constexpr int kDefaultWidth = 100;

} // namespace

TVKListCellsDelegate::~TVKListCellsDelegate() = default;

int TVKListCellsDelegate::sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                                                 const QFont &font) const
{
    if (!model || column < 0 || column >= model->columnCount()) {
        platform::Log::write(
            QStringLiteral("Returning default width. Should probably never happen."));
        return kDefaultWidth;
    }
    // A list shows the same type, date or size on many rows: each text is measured once.
    QSet<QString> texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        QString text = textForCell(model->index(row, column));
        if (!text.isEmpty()) {
            texts.insert(std::move(text));
        }
    }
    if (texts.isEmpty()) {
        return 1;
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : std::as_const(texts)) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return kSizeToFitPadding + widest;
}

void TVKListCellsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (const auto *table = qobject_cast<const TVKListTableView *>(option.widget)) {
        if (const TVKImageView *snapshot
            = table->cachedCellViewForTableColumn(index.column(), quint64(index.row()))) {
            TVKImageView shown(*snapshot);
            shown.setFrame(option.rect);
            shown.drawRect(*painter);
            return;
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}

void TVKListCellsDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *cellEditor = qobject_cast<TVKListCellEditor *>(editor);
    if (cellEditor && !cellEditor->isModified()) {
        cellEditor->setText(textForCell(index));
    }
}

bool TVKListCellsDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<TVKListCellEditor *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor->refusesToEndEditing()) {
            return true;
        }
    } else if (editor && event->type() == QEvent::FocusOut && !editor->hasAcceptableInput()) {
        // Qt closes the editor without a commit when the focus really left it.
        const QPointer<TVKListCellEditor> guard(editor);
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        if (!guard || guard->isHidden()) {
            platform::Alerts::beep();
        }
        return handled;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TVKListCellsDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    (void)model;
    (void)index;
    if (auto *cellEditor = qobject_cast<TVKListCellEditor *>(editor)) {
        cellEditor->postDidEndEditing();
    }
}
