#include "views/sidebar/TVKSidebarGroupItem.h"

#include "platform/Log.h"
#include "platform/widgets/TableCellView.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TVKSidebarGroupItem::TVKSidebarGroupItem(const QString &title) : m_title(title) { }

TVKSidebarGroupItem::~TVKSidebarGroupItem() = default;

std::optional<TVKGeneralSidebarItemProtocol::Items>
TVKSidebarGroupItem::filterAllItems(const Items &, const ItemsDictionary &,
                                    TVKInnerLibraryControllerInterface *)
{
    return std::nullopt;
}

void TVKSidebarGroupItem::populateExistingCellView(QWidget *view)
{
    auto *cell = qobject_cast<platform::widgets::TableCellView *>(view);
    QLM_ASSERT(cell, u"invalid class"_s);
    cell->textField()->setText(m_title);
}
