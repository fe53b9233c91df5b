#pragma once

#include <QLocale>
#include <QStyledItemDelegate>

#include <functional>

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

    // How the texts of a column follow from the raw values of its cells
    // (TVKListDataSource::kCellValueRole), so that size to fit finds the widest text without
    // making the text of every row (TVKListWidestTextSearch). An invalid raw value has no text.
    struct ColumnTexts
    {
        enum class Kind {
            // textForCell of the cells, on the main thread, once per distinct raw value.
            Cells,
            // A raw value that is a QString is the cell's text.
            Strings,
            // textOfValue of the raw value.
            Values,
            // Raw values that are QDateTimes (read as their milliseconds), textOfValue of each.
            Dates,
        };
        Kind kind = Kind::Cells;
        // For Values and Dates: the text of a raw value, as textForCell gives it. It is called on
        // background threads, so it keeps what it needs (never the delegate).
        std::function<QString(const QVariant &value)> textOfValue{};
    };

    // The text a cell shows.
    virtual QString textForCell(const QModelIndex &index) const = 0;
    // What the texts of the column `identifier` are made of: the cells' own texts unless a
    // delegate knows more.
    virtual ColumnTexts columnTexts(const QString &identifier) const;
    // A text that the column `identifier` usually shows, in `font`: a column that no layout
    // sizes is as wide as this text needs.
    virtual QString usualTextOfColumn(const QString &identifier, const QFont &font) const;

    // The width that shows `text` whole in a cell of the table of `option` (its widget): what this
    // delegate asks for the text in the table's style and font (the style's text margins), and
    // the table's grid line, which a cell leaves out of its column.
    int widthForText(const QStyleOptionViewItem &option, const QString &text) const;
    // The width of a column sized to fit whose widest text is `widestText`: widthForText of it,
    // or 1 when no cell has text.
    int sizeToFitWidthForWidestText(const QStyleOptionViewItem &option,
                                    const QString &widestText) const;
    // Size to fit over every row at once, on this thread: the width for the column's widest text
    // in `option`; 100 without a model or with a column that it does not have (logged).
    int sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                               const QStyleOptionViewItem &option) const;

    // While the item list draws fast, a cell that has a snapshot is painted as that snapshot.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
