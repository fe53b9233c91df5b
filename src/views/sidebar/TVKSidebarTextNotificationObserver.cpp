/*
 * Follows the editing of a row's title through three notifications, whose handlers share the
 * fieldRow lambda. fieldRow finds the line edit and the model index beneath it, or gives an
 * invalid index when the edit is not inside this outline's viewport. The end of editing passes the
 * text through titleFromTypedText to the stored item and then tells the data source; gaining the
 * focus and changing the text only scroll to the row.
 */
#include "views/sidebar/TVKSidebarTextNotificationObserver.h"

#include "platform/PropertyList.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"
#include "views/sidebar/TVKSidebarDataSource.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarRegularItemCellViewTextField.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QLineEdit>

namespace {

// Each of these is a single UTF-16 unit and none is a surrogate, so testing a character's first
// unit is enough.
bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

} // namespace

TVKSidebarTextNotificationObserver::TVKSidebarTextNotificationObserver(
    TVKSidebarViewController *controller)
    : TVKSidebarNotificationObserver(controller)
{
    // The field and its row, when the field is a title editor inside this sidebar's outline.
    const auto fieldRow
        = [this](const platform::Notification &notification, QLineEdit **field) -> QModelIndex {
        TVKSidebarViewController *sidebar = sidebarViewController();
        auto *edit = qobject_cast<QLineEdit *>(notification.sender.data());
        TVKSidebarOutlineView *outline = sidebar ? sidebar->sidebarOutlineView() : nullptr;
        // The sender has to be a line edit and also the notification's object; any other
        // combination ends in an invalid index.
        if (!edit || notification.object != static_cast<const QObject *>(edit) || !outline
            || !outline->viewport()->isAncestorOf(edit)) {
            return {};
        }
        *field = edit;
        // geometry() is in the coordinates of the field's parent and indexAt takes those of the
        // viewport, so this relies on the field being a direct child of the viewport. A field at
        // (20, 40) of 100 by 20 is looked up at (69, 49).
        return outline->indexAt(edit->geometry().center());
    };
    observe(platform::widgets::kControlTextDidEndEditingNotification,
            [this, fieldRow](const platform::Notification &notification) {
                QLineEdit *field = nullptr;
                const QModelIndex row = fieldRow(notification, &field);
                TVKSidebarViewController *sidebar = sidebarViewController();
                // A valid row implies that field was set, because fieldRow assigns it before
                // looking up the index.
                if (!row.isValid() || !sidebar) {
                    return;
                }
                TVKSidebarOutlineView *outline = sidebar->sidebarOutlineView();
                const TVKSidebarItem item = outline->sidebarDataSource()->itemForIndex(row);
                // The cast gives null for a null item and for one that does not implement the
                // stored-item protocol; the typed text is then dropped.
                auto *stored = dynamic_cast<TVKInnerLibraryStoredSidebarItemProtocol *>(item.get());
                if (!stored) {
                    return;
                }
                stored->setTitle(titleFromTypedText(field->text()));
                // Comes after setTitle, so that whatever reads the item in response finds the new
                // title.
                outline->sidebarDataSource()->itemChanged(item.get());
                outline->scrollTo(row);
            });
    const auto keepInView = [this, fieldRow](const platform::Notification &notification) {
        QLineEdit *field = nullptr;
        const QModelIndex row = fieldRow(notification, &field);
        if (row.isValid() && sidebarViewController()) {
            sidebarViewController()->sidebarOutlineView()->scrollTo(row);
        }
    };
    observe(kTVKSidebarRegularItemCellViewTextFieldWillBecomeFirstResponderNotification,
            keepInView);
    observe(platform::widgets::kControlTextDidChangeNotification, keepInView);
}

TVKSidebarTextNotificationObserver::~TVKSidebarTextNotificationObserver() = default;

QString TVKSidebarTextNotificationObserver::titleFromTypedText(const QString &typed)
{
    QString title;
    title.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // A surrogate pair is taken as one character, since neither half can be judged alone. For
        // "a", a pair, a line feed and "b", i visits 0, 1, 3 and 4, and the result has four units:
        // only the line feed is dropped. An unpaired surrogate is tested by itself.
        const qsizetype length
            = typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()
            ? 2
            : 1;
        const QString character = typed.mid(i, length);
        // Steps over the second half of a pair; the loop's own increment does the rest.
        i += length - 1;
        // One rule for what a property list can carry: the writer's own.
        if (!isLineBreak(character[0].unicode())
            && platform::PropertyList::isPropertyList(character)) {
            title += character;
        }
    }
    return title;
}
