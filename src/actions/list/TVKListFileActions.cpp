/*
 * Opens the files of the list's selected items, shows them in Finder, or only reads their
 * file-system attributes anew. Opening and showing share one path: the attributes are refreshed
 * first, then the views, then the selection is fetched again and handed to a helper method. The
 * requests check the number of selected rows before they enter that path, and a large opening is
 * confirmed in a sheet. What runs after a sheet or a refresh first checks a guard on the library's
 * controller.
 */
#include "actions/list/TVKListFileActions.h"

#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"
#include "actions/list/TVKListActionContext.h"
#include "platform/Alert.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

TVKListFileActions::TVKListFileActions(TVKListActionContext &context) : m_context(context) { }

QString TVKListFileActions::openQuestionInformativeText(qint64 count)
{
    return u"You have asked Tamsel to open %1 items. Are you sure you want to do this?"_s.arg(
        count);
}

// Counts rows in the list itself, so no items are gathered for a mere check. A missing controller
// or list counts as 0, which a double click refuses but the limits of the other requests let
// through.
int TVKListFileActions::selectedRowCount() const
{
    TVKInnerLibraryViewControllerInterface *controller = m_context.innerLibraryViewController();
    TVKListViewControllerInterface *list = controller ? controller->listViewController() : nullptr;
    return list ? int(list->selectedTableViewRowIndexes().size()) : 0;
}

void TVKListFileActions::rowDoubleClicked()
{
    if (selectedRowCount() != 1) {
        QLM_ERROR(u"WARNING: Not one selected item. Should never happen."_s);
        return;
    }
    openSelectedItems();
}

void TVKListFileActions::requestOpen()
{
    const int count = selectedRowCount();
    // The limit itself still opens without a question; one row more asks.
    if (count <= kOpenWithoutAskingLimit) {
        openSelectedItems();
        return;
    }
    TVKInnerLibraryViewControllerInterface *controller = m_context.innerLibraryViewController();
    if (!controller) {
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = u"Open these items?"_s;
    alert.informativeText = openQuestionInformativeText(count);
    alert.buttonTitles = {u"Open"_s, u"Cancel"_s};
    // The actions live as long as the controller: the guard drops an answer that comes later.
    QPointer<QObject> guard(controller);
    // The answer arrives in the callback, and the selection is read only after it; the count taken
    // above serves the question alone.
    platform::Alerts::beginSheet(alert, controller->view()->window(),
                                 [this, guard](int returnCode) {
                                     if (!guard) {
                                         return;
                                     }
                                     switch (returnCode) {
                                     // Return codes follow the order of buttonTitles, so the first
                                     // button is Open here. The deletion question puts Cancel
                                     // first, so swapping titles means swapping these cases too.
                                     case platform::AlertFirstButtonReturn:
                                         openSelectedItems();
                                         break;
                                     case platform::AlertSecondButtonReturn:
                                         break;
                                     default:
                                         QLM_ASSERT(false, u"invalid return code"_s);
                                     }
                                 });
}

void TVKListFileActions::openSelectedItems()
{
    refreshThenActOnSelectedItems(&TVKInnerLibraryMiscItemWeakHelper::openItems,
                                  u"Unable to open items."_s);
}

// `act` points to a method of the helper that takes the items and fills in an error when it
// returns false. `failure` goes only to the log; the alert has one wording for every act.
void TVKListFileActions::refreshThenActOnSelectedItems(Act act, const QString &failure)
{
    // If the controller is already gone, the guard starts out null and the completion does
    // nothing.
    QPointer<QObject> guard(m_context.innerLibraryViewController());
    m_context.refreshFileSystemAttributesOfSelectedItemsWithCompletion([this, guard, act, failure] {
        if (!guard) {
            return;
        }
        // The refresh may have changed item values, so the views catch up before the selection is
        // read and acted on.
        m_context.refreshViewsAfterItemChanges();
        // Taken again: the list was reloaded keeping its selection.
        const std::vector<TVKItem *> items = m_context.selectedListItems();
        TVKInnerLibraryMiscItemWeakHelper helper(guard.data());
        platform::Error error;
        if (!(helper.*act)(items, &error)) {
            QLM_ERROR(failure + u" Error: "_s + error.description());
            // The files are found through the library's bookmarks.sqlite3, which is read and
            // brought up to date on the way.
            const auto *inner = qobject_cast<TVKInnerLibraryViewControllerInterface *>(guard);
            AlertCustom::Failure told;
            told.message
                = u"Tamsel could not reach the files of the selected items through %1."_s.arg(
                    AlertCustom::theLibrary(inner ? inner->libraryName() : QString()));
            told.error = error;
            told.advice = u"The items are as they were."_s;
            AlertCustom::failureModalAlert(told);
        }
    });
}

void TVKListFileActions::requestShowInFinder()
{
    // Exactly kRevealLimit rows still pass. The check comes before the refresh, so a refused
    // request reads no attributes.
    if (selectedRowCount() > kRevealLimit) {
        QLM_ERROR(u"WARNING: Not showing in Finder too many items at once. Should have been "
                  u"prevented at the UI level."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    refreshThenActOnSelectedItems(&TVKInnerLibraryMiscItemWeakHelper::showItemsInFinder,
                                  u"Unable to show items in Finder."_s);
}

// Takes the refresh step of the shared path without an act after it, so it needs no limit on the
// rows and no fresh look at the selection.
void TVKListFileActions::requestRefreshFileSystemAttributes()
{
    QPointer<QObject> guard(m_context.innerLibraryViewController());
    m_context.refreshFileSystemAttributesOfSelectedItemsWithCompletion([this, guard] {
        if (guard) {
            m_context.refreshViewsAfterItemChanges();
        }
    });
}
