#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class TVKListActionContext;

// The list's delete request for the selected items. What it means depends on the sidebar row the
// list shows: a regular list only lets them go (its own question, then the list refreshed); the
// Library row deletes them from the library after "Delete this item?" / "Delete these items?"
// ("Cancel", "Delete", "Also Move to Trash"): the undo history is cleared, the modified items are
// saved, and a progress sheet without Cancel covers the deletion in batches of kBatchSize on a
// background thread (TVKInnerLibraryDeleteItemsWeakHelper); then the deleted items leave memory
// (after a failed batch, those whose rows are gone) and the list shows the row that was selected
// when asking. Files that did not go to the
// Trash are named afterwards in "Some files were not moved to the Trash". Rows that allow no
// deletion (smart lists, folders) refuse with the generic alert. Main thread; the ids are taken
// when asking, before any sheet.
class TVKListDeletionActions final
{
public:
    static constexpr int kBatchSize = 50;
    // The report names at most this many files, then how many more.
    static constexpr int kNamedFilesLimit = 20;
    static constexpr QSize kSheetSize{300, 62};

    explicit TVKListDeletionActions(TVKListActionContext &context);
    TVKListDeletionActions(const TVKListDeletionActions &) = delete;
    TVKListDeletionActions &operator=(const TVKListDeletionActions &) = delete;

    // kTVKListViewControllerRequestingItemDeletionNotification.
    void requestDeletion();

    // The question's informative text when deleting from the library.
    static QString libraryDeletionInformativeText(bool plural);
    // The report's informative text for the files that stayed out of the Trash, those that went
    // but whose items stayed, and those of deleted items that no longer exist; empty when there
    // are none.
    static QString filesReportText(const QStringList &notMoved, const QStringList &leftInTrash,
                                   const QStringList &noLongerExisting = {});

private:
    void removeFromList(const TVKSidebarItem &item, const QList<quint64> &itemIds);
    void deleteFromLibrary(const TVKSidebarItem &selectedItem, const QList<quint64> &itemIds,
                           bool moveToTrash);

    TVKListActionContext &m_context;
};
