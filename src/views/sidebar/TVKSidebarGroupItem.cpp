/*
 * Provides a heading row for the sidebar: the identifiers name its cell and row views, newRowView
 * makes a row view, and populateExistingCellView writes the title and shift given at construction
 * into a cell view.
 */
#include "views/sidebar/TVKSidebarGroupItem.h"

#include "platform/Log.h"
#include "views/sidebar/TVKSidebarGroupItemCellView.h"
#include "views/sidebar/TVKSidebarGroupItemRowView.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TVKSidebarGroupItem::TVKSidebarGroupItem(const QString &title, double height, double textShift)
    : m_title(title), m_height(height), m_textShift(textShift)
{
}

TVKSidebarGroupItem::~TVKSidebarGroupItem() = default;

std::optional<TVKGeneralSidebarItemProtocol::Rows>
TVKSidebarGroupItem::filterAllItems(const TVKItemsStore &, TVKInnerLibraryControllerInterface *)
{
    return std::nullopt;
}

QString TVKSidebarGroupItem::cellViewIdentifier() const
{
    return TVKSidebarGroupItemCellView::kIdentifier;
}

void TVKSidebarGroupItem::populateExistingCellView(QWidget *view)
{
    // The cast gives null for a widget of another class, so the check must stay ahead of the first
    // use.
    auto *cell = qobject_cast<TVKSidebarGroupItemCellView *>(view);
    QLM_ASSERT(cell, u"invalid class"_s);
    // Shift and text are both set on every call, replacing whatever the view held before.
    cell->setTextShift(m_textShift);
    cell->textField()->setText(m_title.isNull() ? u""_s : m_title);
}

QString TVKSidebarGroupItem::rowViewIdentifier() const
{
    return TVKSidebarGroupItemRowView::kIdentifier;
}

QWidget *TVKSidebarGroupItem::newRowView()
{
    return new TVKSidebarGroupItemRowView;
}
