#include "views/sidebar/TVKSidebarLibraryItem.h"

#include "platform/Log.h"
#include "platform/widgets/TableCellView.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TVKSidebarLibraryItem::TVKSidebarLibraryItem() = default;

TVKSidebarLibraryItem::~TVKSidebarLibraryItem() = default;

std::optional<TVKGeneralSidebarItemProtocol::Items>
TVKSidebarLibraryItem::filterAllItems(const Items &allItems, const ItemsDictionary &,
                                      TVKInnerLibraryControllerInterface *)
{
    return allItems;
}

void TVKSidebarLibraryItem::populateExistingCellView(QWidget *view)
{
    auto *cell = qobject_cast<platform::widgets::TableCellView *>(view);
    QLM_ASSERT(cell, u"invalid class"_s);
    cell->textField()->setText(kTitle);
}
