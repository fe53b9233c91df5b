/*
 * Implements the row that shows the whole library and takes dropped files. filterAllItems returns
 * all rows and itemTest accepts each item, so both give the same answer. validateDrop and
 * acceptDrop read the files through droppedFilePaths; acceptDrop then checks the limits, raises
 * the shared open-dialog count and posts a notification. It imports nothing itself: that is left
 * to whoever observes the notification.
 */
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include "platform/FileChooser.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/TableCellView.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"

#include <QLabel>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

TVKSidebarLibraryItem::TVKSidebarLibraryItem() = default;

TVKSidebarLibraryItem::~TVKSidebarLibraryItem() = default;

std::optional<TVKGeneralSidebarItemProtocol::Rows>
TVKSidebarLibraryItem::filterAllItems(const TVKItemsStore &allItems,
                                      TVKInnerLibraryControllerInterface *)
{
    return allItems.rows();
}

TVKGeneralSidebarItemProtocol::ItemTest
TVKSidebarLibraryItem::itemTest(TVKInnerLibraryControllerInterface *)
{
    return [](const TVKItem &) { return true; };
}

std::optional<QStringList> TVKSidebarLibraryItem::acceptedDropTypes() const
{
    return QStringList{kFileNamesPasteboardType};
}

QStringList TVKSidebarLibraryItem::droppedFilePaths(const TVKDraggingInfo &info)
{
    QStringList paths;
    if (!info.draggingPasteboard || !info.draggingPasteboard->hasUrls()) {
        return paths;
    }
    for (const QUrl &url : info.draggingPasteboard->urls()) {
        // Entries that are not local files are skipped rather than spoiling the drop: two files
        // and one web address give two paths.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

Qt::DropAction TVKSidebarLibraryItem::validateDrop(const TVKDraggingInfo &info, int)
{
    // Having the URL type is not enough: a drag with web addresses alone yields no paths and is
    // ignored.
    return m_offersFileDrop && !droppedFilePaths(info).isEmpty() ? Qt::CopyAction
                                                                 : Qt::IgnoreAction;
}

bool TVKSidebarLibraryItem::acceptDrop(const TVKDraggingInfo &info, int)
{
    const QStringList paths = droppedFilePaths(info);
    TVKAppLevelOpenDialogCount *count = TVKAppLevelOpenDialogCount::sharedInstance();
    // The two refusals exist for another platform's file chooser; here they are off unless the
    // limits are switched on.
    const bool limits = platform::FileChooser::hasSelectionLimits();
    // A drop of exactly the maximum still passes, as only a larger one is refused.
    if (limits && quint64(paths.size()) > TVKAppLevelOpenDialogCount::kMaximumFilesInOneSelection) {
        post(kTVKSidebarLibraryItemWillRejectFileDropOfOver500FilesNotification);
        return false;
    }
    // This tests the count before the new files are added, so a drop that begins just below the
    // figure is taken whole, even if it carries the count past it.
    if (limits && count->openDialogCount() >= TVKAppLevelOpenDialogCount::kFilesRequiringRestart) {
        post(kTVKSidebarLibraryItemWillRejectFileDropBecauseTamselRestartIsNeededNotification);
        return false;
    }
    // Counting comes after both checks, so refused files are not counted, and before the
    // notification, so observers see the new count.
    count->addToOpenDialogCount(quint64(paths.size()));
    post(kTVKSidebarLibraryItemWillAcceptFileDropNotification, {{kPathsKey, paths}});
    return true;
}

void TVKSidebarLibraryItem::populateExistingCellView(QWidget *view)
{
    auto *cell = qobject_cast<platform::widgets::TableCellView *>(view);
    QLM_ASSERT(cell, u"invalid class"_s);
    cell->textField()->setText(kTitle);
    cell->imageView()->setPixmap(TVKInnerLibraryStoredSidebarItem::imageNamed(kImageName));
    // Drops land on the row, not on its image.
    cell->imageView()->setAcceptDrops(false);
}

void TVKSidebarLibraryItem::post(const QString &name, const QVariantMap &userInfo) const
{
    // The class has two bases, whose addresses within the object can differ. The cast fixes which
    // one is posted, so that observers can match the pointer to a row.
    platform::NotificationCenter::defaultCenter()->post(
        name, static_cast<const TVKGeneralSidebarItemProtocol *>(this), userInfo);
}
