#pragma once

#include "views/list/TVKListCellsDelegate.h"

#include <QLocale>

// Draws the item list's cells: dates and sizes as the user's locale writes them, the existence
// column as an alert icon for items last found missing, everything else as its text. It also
// tells what the texts of its columns are made of (size to fit) and what they usually are
// (default widths), and edits the name column in place (a TVKListCellEditor, committed by the
// list's editing observer). Main thread only.
class TVKListDelegate final : public TVKListCellsDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListDelegate)

public:
    explicit TVKListDelegate(QObject *parent = nullptr, const QLocale &locale = QLocale());
    ~TVKListDelegate() override;

    // The text a cell shows.
    QString textForCell(const QModelIndex &index) const override;
    ColumnTexts columnTexts(const QString &identifier) const override;
    // Dates: the widest date and time of this year; sizes: the widest of sizes just below a unit.
    QString usualTextOfColumn(const QString &identifier, const QFont &font) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QLocale m_locale;
};
