#include "actions/list/TVKListDeletionActions.h"

#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"
#include "actions/list/TVKListActionBatchRunner.h"
#include "actions/list/TVKListActionContext.h"
#include "platform/Alert.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

TVKListDeletionActions::TVKListDeletionActions(TVKListActionContext &context) : m_context(context)
{
}

QString TVKListDeletionActions::libraryDeletionInformativeText(bool plural)
{
    return u"The %1 will be deleted from the Library. Optionally, you can also have Tamsel move "
           u"the "
           u"corresponding %2 to the Trash."_s.arg(plural ? u"items"_s : u"item"_s,
                                                   plural ? u"files"_s : u"file"_s);
}

QString TVKListDeletionActions::filesReportText(const QStringList &notMoved,
                                                const QStringList &leftInTrash,
                                                const QStringList &noLongerExisting)
{
    const auto named = [](const QStringList &paths) {
        QStringList lines = paths.mid(0, kNamedFilesLimit);
        if (paths.size() > kNamedFilesLimit) {
            lines.append(u"and %1 more"_s.arg(paths.size() - kNamedFilesLimit));
        }
        return lines.join(u'\n');
    };
    QStringList parts;
    if (!noLongerExisting.isEmpty()) {
        parts.append(u"These files no longer exist; their items were deleted:\n"_s
                     + named(noLongerExisting));
    }
    if (!notMoved.isEmpty()) {
        parts.append(u"These files stayed where they were; their items were deleted:\n"_s
                     + named(notMoved));
    }
    if (!leftInTrash.isEmpty()) {
        parts.append(u"These files are in the Trash, while their items are still in the "
                     u"Library:\n"_s
                     + named(leftInTrash));
    }
    return parts.join(u"\n\n"_s);
}

void TVKListDeletionActions::requestDeletion()
{
    TVKInnerLibraryViewControllerInterface *controller = m_context.innerLibraryViewController();
    if (!controller) {
        return;
    }
    // The question needs only how many: the items and their ids are gathered once it is
    // answered (every row of a million selected took a quarter of a second to gather, before the
    // question showed).
    const std::size_t count = m_context.selectedListItemCount();
    if (count == 0) {
        QLM_ERROR(u"WARNING: No selected items. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const bool plural = count > 1;
    QWidget *window = controller->view() ? controller->view()->window() : nullptr;
    if (!window || platform::widgets::Sheet::hasAttachedSheet(window)) {
        QLM_ERROR(u"WARNING: No window, or attached sheet. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const TVKSidebarItem selected = controller->sidebarViewController()
        ? controller->sidebarViewController()->selectedItem()
        : nullptr;
    if (!selected || !selected->allowsItemDeletion()) {
        QLM_ERROR(u"WARNING: Requesting item deletion where it shouldn't be possible. Should never "
                  u"happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }

    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    const bool internal = selected->usesInternalItemDeletion();
    if (internal) {
        alert.messageText = selected->internalItemDeletionMessageTitlePlural(plural);
        alert.informativeText = selected->internalItemDeletionMessagePlural(plural);
        alert.buttonTitles = {u"Cancel"_s, u"Delete"_s};
    } else {
        alert.messageText = plural ? u"Delete these items?"_s : u"Delete this item?"_s;
        alert.informativeText = libraryDeletionInformativeText(plural);
        alert.buttonTitles = {u"Cancel"_s, u"Delete"_s, u"Also Move to Trash"_s};
    }
    QPointer<QObject> guard(controller);
    // The rows asked about, kept as they are: list work that ends while the question shows
    // may show other rows, and the answer is about these. Their items are read once it deletes.
    const TVKSelectedRows rows = m_context.selectedListRows();
    const auto selectedItemIds = [rows] { return rows.itemIds(); };
    platform::Alerts::beginSheet(
        alert, window, [this, guard, selected, selectedItemIds, internal](int returnCode) {
            if (!guard) {
                return;
            }
            switch (returnCode) {
            case platform::AlertFirstButtonReturn:
                break;
            case platform::AlertSecondButtonReturn:
                if (internal) {
                    removeFromList(selected, selectedItemIds());
                } else {
                    deleteFromLibrary(selected, selectedItemIds(), false);
                }
                break;
            case platform::AlertThirdButtonReturn:
                if (!internal) {
                    deleteFromLibrary(selected, selectedItemIds(), true);
                    break;
                }
                [[fallthrough]];
            default:
                // Only the buttons of the question answer it.
                QLM_ASSERT(false, u"invalid return code"_s);
            }
        });
}

void TVKListDeletionActions::removeFromList(const TVKSidebarItem &item,
                                            const QList<quint64> &itemIds)
{
    TVKInnerLibraryViewControllerInterface *controller = m_context.innerLibraryViewController();
    if (!controller) {
        return;
    }
    item->deleteInternallyItemsWithIds(itemIds);
    controller->refreshListForSidebarItem(item);
}

namespace {

// What the background run leaves for the main thread, read there once the sheet has ended.
struct DeletionOutcome
{
    // The items whose rows are gone from items.sqlite3: memory lets go of them.
    QList<quint64> deleted;
    QStringList notMoved;
    QStringList leftInTrash;
    QStringList noLongerExisting;
};

// The ids of `itemIds` whose rows a run that stopped early deleted: those of the batches before
// the one that failed, and of that batch and later the ones items.sqlite3 no longer holds (a
// batch that failed half-way may have kept or lost its rows). When the file cannot tell, the
// failed batch and those after it count as kept: the list may show an item whose row is gone
// until the library opens again, which loses nothing.
QList<quint64> idsDeletedBeforeAFailure(QObject *controller, const QList<quint64> &itemIds,
                                        qsizetype done)
{
    QList<quint64> deleted = itemIds.first(done);
    const QList<quint64> rest = itemIds.sliced(done);
    QSet<quint64> existing;
    platform::Error error;
    TVKInnerLibrarySQLiteItemsFileWeakHelper items(controller);
    if (!items.existingItemIds(rest, &existing, &error)) {
        QLM_ERROR(u"Unable to find out which items the failed deletion kept. Error: "_s
                  + error.description());
        return deleted;
    }
    for (const quint64 itemId : rest) {
        if (!existing.contains(itemId)) {
            deleted.append(itemId);
        }
    }
    return deleted;
}

} // namespace

void TVKListDeletionActions::deleteFromLibrary(const TVKSidebarItem &selectedItem,
                                               const QList<quint64> &itemIds, bool moveToTrash)
{
    TVKInnerLibraryViewControllerInterface *controller = m_context.innerLibraryViewController();
    if (!controller || !controller->innerLibraryItemsHelper()) {
        return;
    }
    if (platform::UndoManager *undoManager = controller->undoManager()) {
        undoManager->removeAllActions();
    }
    platform::Error error;
    if (!controller->innerLibraryItemsHelper()->saveAllModifiedItemsToDiskWithProgressBlock(
            {}, nullptr, &error)) {
        QLM_ERROR(u"Unable to save all items before deleting. Error: "_s + error.description());
        AlertCustom::Failure failure;
        failure.message
            = u"The changed items of %1 could not be saved, so nothing was deleted."_s.arg(
                AlertCustom::theLibrary(controller->libraryName()));
        failure.error = error;
        failure.advice = u"Your changes are still in the library window."_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    QWidget *window = controller->view()->window();
    const QString libraryName = controller->libraryName();
    auto outcome = std::make_shared<DeletionOutcome>();
    QPointer<QObject> guard(controller);
    TVKListActionBatchRunner::runBehindProgressSheet(
        window, kSheetSize,
        [guard, itemIds, moveToTrash, outcome,
         libraryName](TVKListActionBatchRunner::Progress &progress) {
            const QString title = u"Deleting items…"_s;
            TVKInnerLibraryDeleteItemsWeakHelper helper(guard.data());
            platform::Error runError;
            // The ids of the batches done, from the first.
            qsizetype done = 0;
            bool succeeded = helper.prepareForItemDeletionMovingToTrash(moveToTrash, &runError);
            if (!succeeded) {
                QLM_ERROR(u"Unable to prepare for item deletion. Error: "_s
                          + runError.description());
            }
            if (succeeded) {
                succeeded = TVKListActionBatchRunner::runBatchLoop(
                    std::size_t(itemIds.size()), kBatchSize, title,
                    [&helper, &itemIds, &done](std::size_t start, std::size_t length,
                                               std::function<void()> *,
                                               platform::Error *sliceError) {
                        if (!helper.deleteItemsWithIds(
                                itemIds.mid(qsizetype(start), qsizetype(length)), sliceError)) {
                            return false;
                        }
                        done = qsizetype(start) + qsizetype(length);
                        return true;
                    },
                    &progress, u"Unable to delete items. Error: "_s, &runError);
                if (!helper.finalizeItemDeletion()) {
                    QLM_ERROR(u"Unable to finalize item deletion."_s);
                    succeeded = false;
                }
            }
            outcome->deleted
                = succeeded ? itemIds : idsDeletedBeforeAFailure(guard.data(), itemIds, done);
            outcome->notMoved = helper.filesNotMovedToTrash();
            outcome->leftInTrash = helper.filesLeftInTrash();
            outcome->noLongerExisting = helper.filesNoLongerExisting();
            if (!succeeded) {
                // "Not every" only when some were deleted: the first batch failing leaves them all.
                const qsizetype deleted = outcome->deleted.size();
                AlertCustom::Failure failure;
                const QString library = AlertCustom::theLibrary(libraryName);
                if (deleted == 0) {
                    failure.message
                        = (itemIds.size() == 1 ? u"The item could not be deleted from %1."_s
                                               : u"The items could not be deleted from %1."_s)
                              .arg(library);
                    failure.advice = u"Nothing was deleted."_s;
                } else {
                    failure.message = u"Not every item could be deleted from %1."_s.arg(library);
                    failure.advice = u"%1 of the %2 items were deleted; the items that are still "
                                     u"listed are still in the library."_s.arg(deleted)
                                         .arg(itemIds.size());
                }
                failure.error = runError;
                progress.onMainThread([failure] { AlertCustom::failureModalAlert(failure); });
            }
        },
        [guard, selectedItem, outcome] {
            auto *inner = qobject_cast<TVKInnerLibraryViewControllerInterface *>(guard.data());
            if (!inner) {
                return;
            }
            // The deleted items leave memory and the shown rows at once, without reading the
            // library again (a million items took a second); then the list filters again for the
            // row selected when asking, in the background for a large list.
            if (TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper()) {
                items->removeItemsWithIds(outcome->deleted);
            }
            if (TVKListViewControllerInterface *list = inner->listViewController()) {
                list->reloadTableView();
            }
            inner->refreshListForSidebarItem(selectedItem);
            const QString report = filesReportText(outcome->notMoved, outcome->leftInTrash,
                                                   outcome->noLongerExisting);
            if (!report.isEmpty()) {
                platform::Alert alert;
                alert.style = platform::Alert::Style::Warning;
                alert.messageText = u"Some files were not moved to the Trash"_s;
                alert.informativeText = report;
                alert.buttonTitles = {u"OK"_s};
                platform::Alerts::beginSheet(alert, inner->view()->window(), [](int) {});
            }
        });
}
