#include "views/list/TVKListViewControllerInterface.h"

#include "views/list/TVKListTableView.h"

TVKListViewControllerInterface::~TVKListViewControllerInterface() = default;

int TVKListViewControllerInterface::defaultWidthOfTableColumn(const QString &identifier,
                                                              int fallback) const
{
    const auto *table = qobject_cast<const TVKListTableView *>(tableView());
    return table ? table->defaultWidthOfColumn(identifier) : fallback;
}
