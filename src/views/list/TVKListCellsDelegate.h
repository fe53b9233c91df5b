#pragma once

#include <QStyledItemDelegate>

// The base of the item list's delegates: cells show a text of their own, and an edited cell's
// TVKListCellEditor shows that text until the user types (a reload while the user types leaves
// the typed text alone). Where Qt commits, the editor posts the end of its edit instead of
// writing to the model: the list's editing observer commits the value as one undoable change
// of the item.
//
// A text that the cell's column refuses is never committed, and the user hears why: Return beeps
// and keeps the editor open with the text; leaving the cell in another way (a click elsewhere)
// beeps and closes the editor, and the cell shows its value again.
class TVKListCellsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~TVKListCellsDelegate() override;

    // The text a cell shows.
    virtual QString textForCell(const QModelIndex &index) const = 0;
    // The width of a column sized to fit: 6 plus its widest text, each distinct text measured
    // once with `font`; 1 when no cell has text; 100 without a model (logged).
    int sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                               const QFont &font) const;

    // While the item list draws fast, a cell that has a snapshot is painted as that snapshot.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
