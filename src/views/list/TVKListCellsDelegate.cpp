/*
 * Draws, measures and edits the text cells of the item list for subclasses that supply the text.
 * Sizing goes from the search for a column's widest text to the style's own measurement of a cell,
 * so a fitted column agrees with the drawing. Editing fills the editor from textForCell, then
 * filters the keys and focus changes that would end the edit, and a commit only makes the editor
 * announce its end.
 */
#include "views/list/TVKListCellsDelegate.h"

#include "platform/Alert.h"
#include "platform/Log.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListWidestTextSearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

namespace {

constexpr int kDefaultWidth = 100;

} // namespace

TVKListCellsDelegate::~TVKListCellsDelegate() = default;

TVKListCellsDelegate::ColumnTexts TVKListCellsDelegate::columnTexts(const QString &identifier) const
{
    (void)identifier;
    // Empty braces mean Kind::Cells without a textOfValue. That holds for every subclass, because
    // the texts then come from textForCell itself.
    return {};
}

QString TVKListCellsDelegate::usualTextOfColumn(const QString &identifier, const QFont &font) const
{
    (void)identifier;
    (void)font;
    // A value of a few words, a number or a date: what attribute columns mostly hold.
    return QStringLiteral("Reviewed in May");
}

int TVKListCellsDelegate::widthForText(const QStyleOptionViewItem &option,
                                       const QString &text) const
{
    // What sizeHint asks for a cell showing `text`: the style's size of an item view item.
    QStyleOptionViewItem cell(option);
    cell.text = text;
    // The style counts the text only when this flag is set; without it the width would leave the
    // text out.
    cell.features |= QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    int width = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget).width();
    // A table draws each cell one pixel narrower than its column when it draws the grid.
    if (const auto *table = qobject_cast<const QTableView *>(widget); table && table->showGrid()) {
        // A style width of 80 thus needs a column of 81 while the grid is shown.
        ++width;
    }
    return width;
}

int TVKListCellsDelegate::sizeToFitWidthForWidestText(const QStyleOptionViewItem &option,
                                                      const QString &widestText) const
{
    return widestText.isEmpty() ? 1 : widthForText(option, widestText);
}

int TVKListCellsDelegate::sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                                                 const QStyleOptionViewItem &option) const
{
    if (!model || column < 0 || column >= model->columnCount()) {
        platform::Log::write(
            QStringLiteral("Returning default width. Should probably never happen."));
        return kDefaultWidth;
    }
    // The search compares texts in option.font and the measurement uses the same option, so the
    // caller must pass the font that the table draws with.
    return sizeToFitWidthForWidestText(
        option, TVKListWidestTextSearch::widestText(model, column, *this, option.font).text);
}

void TVKListCellsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (const auto *table = qobject_cast<const TVKListTableView *>(option.widget)) {
        if (const TVKImageView *snapshot
            = table->cachedCellViewForTableColumn(index.column(), quint64(index.row()))) {
            // The table hands out its snapshot as const, so the cell's current rectangle is set on
            // a copy.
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
    // Qt calls this again when dataChanged covers the edited cell, which would otherwise replace
    // what the user has typed.
    if (cellEditor && !cellEditor->isModified()) {
        cellEditor->setText(textForCell(index));
    }
}

bool TVKListCellsDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<TVKListCellEditor *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt's delegate ignores Tab over a text it cannot take, without a word.
        const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
            || key == Qt::Key_Backtab;
        if (ends && editor->refusesToEndEditing()) {
            // Swallowing the key keeps it from the base class, which would otherwise handle it as
            // the end of the edit.
            return true;
        }
    } else if (editor && event->type() == QEvent::FocusOut && !editor->hasAcceptableInput()) {
        // Qt closes the editor without a commit when the focus really left it.
        const QPointer<TVKListCellEditor> guard(editor);
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        // Closing hides the editor and may delete it, so either state counts as closed. An editor
        // that is still visible has only lost the focus for a moment, and there is no beep.
        if (!guard || guard->isHidden()) {
            platform::Alerts::beep();
        }
        return handled;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Qt commits before it closes the editor, so the editor is still there to post.
void TVKListCellsDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    (void)model;
    (void)index;
    if (auto *cellEditor = qobject_cast<TVKListCellEditor *>(editor)) {
        cellEditor->postDidEndEditing();
    }
}
