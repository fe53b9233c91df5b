#pragma once

#include "views/list/TVKListNotificationObserver.h"

// The item list's Delete key: Backspace, Delete and the delete commands of its table become the
// list's deletion request when rows are selected and the selected sidebar row lets items be
// deleted (the Library row and regular lists; not smart lists or list folders); otherwise the
// user hears the beep. Acts only on its own list's table.
class TVKListKeyboardNotificationObserver final : public TVKListNotificationObserver
{
public:
    // initWithListViewController:
    explicit TVKListKeyboardNotificationObserver(
        TVKListViewControllerInterface *listViewController);
    ~TVKListKeyboardNotificationObserver() override;

private:
    void backspaceOrDeleteKey(const void *tableView);
};
