#pragma once

#include <QString>

#include <memory>
#include <span>

class TVKInnerLibraryMiscItemWeakHelper;
class TVKItem;
class TVKListActionContext;

namespace platform {
struct Error;
}

// The list's requests that act on the files behind the selected items without changing the
// library's structure: open the double-clicked item, open the selected items (asking first for
// more than kOpenWithoutAskingLimit), reveal them in the file manager (at most kRevealLimit) and
// refresh their file-system attributes. Each first refreshes the selected items' attributes
// (TVKListActionContext), so that the files are looked for where they are now. Main thread.
class TVKListFileActions final
{
public:
    static constexpr int kOpenWithoutAskingLimit = 50;
    static constexpr int kRevealLimit = 200;

    explicit TVKListFileActions(TVKListActionContext &context);
    TVKListFileActions(const TVKListFileActions &) = delete;
    TVKListFileActions &operator=(const TVKListFileActions &) = delete;

    // kTVKListViewControllerTableViewRowDoubleClickedNotification: exactly one selected row.
    void rowDoubleClicked();
    // kTVKListViewControllerTableViewRequestingOpenNotification.
    void requestOpen();
    // kTVKListViewControllerTableViewRequestingShowInFinderNotification.
    void requestShowInFinder();
    // kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification.
    void requestRefreshFileSystemAttributes();

    // The question before opening `count` items.
    static QString openQuestionInformativeText(qint64 count);

private:
    int selectedRowCount() const;
    void openSelectedItems();
    // Refreshes the selected items, brings the views up to date and hands the selection to `act`
    // on a new misc item helper; a failure logs `failure` and shows the generic alert.
    using Act
        = bool (TVKInnerLibraryMiscItemWeakHelper::*)(std::span<TVKItem *const>, platform::Error *);
    void refreshThenActOnSelectedItems(Act act, const QString &failure);

    TVKListActionContext &m_context;
};
