#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"

#include <QString>
#include <QStringList>

// Posted by the Library row (object: the row as a const TVKGeneralSidebarItemProtocol *) when
// it refuses a drop of more than 500 files, refuses one because the run has counted too many
// files, or takes one (user info "paths": the dropped files' paths, a QStringList).
inline const QString kTVKSidebarLibraryItemWillRejectFileDropOfOver500FilesNotification
    = QStringLiteral("kTVKSidebarLibraryItemWillRejectFileDropOfOver500FilesNotification");
inline const QString
    kTVKSidebarLibraryItemWillRejectFileDropBecauseTamselRestartIsNeededNotification
    = QStringLiteral(
        "kTVKSidebarLibraryItemWillRejectFileDropBecauseTamselRestartIsNeededNotification");
inline const QString kTVKSidebarLibraryItemWillAcceptFileDropNotification
    = QStringLiteral("kTVKSidebarLibraryItemWillAcceptFileDropNotification");

// The Library row under "LIBRARY": it stands for every item of the library, keeps its table
// layout and sort order under the string identifier "librarySidebarItem" (stored rows answer
// UUIDs), lets list rows be deleted from the library, has no menu, and takes dropped files for
// import, counted in the run's open-dialog count (TVKAppLevelOpenDialogCount).
//
// Files come as the local-file URLs of "text/uri-list". The row offers file drops only while
// something can import them (setOffersFileDrop), which the library window sets up.
class TVKSidebarLibraryItem final
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
{
public:
    static inline const QString kIdentifier = QStringLiteral("librarySidebarItem");
    static inline const QString kTitle = QStringLiteral("Library");
    static inline const QString kImageName = QStringLiteral("SidebarLibraryItem");
    static inline const QString kFileNamesPasteboardType = QStringLiteral("text/uri-list");
    static inline const QString kPathsKey = QStringLiteral("paths");

    TVKSidebarLibraryItem();
    ~TVKSidebarLibraryItem() override;

    bool offersFileDrop() const { return m_offersFileDrop; }
    void setOffersFileDrop(bool offersFileDrop) { m_offersFileDrop = offersFileDrop; }

    // The local files of a drag, in order.
    static QStringList droppedFilePaths(const TVKDraggingInfo &info);

    bool isExpandable() const override { return false; }
    bool isDraggable() const override { return false; }
    std::optional<QStringList> acceptedDropTypes() const override;
    bool acceptsDropIfSelfIsSelectedForType(const QString &) const override { return true; }
    bool isGroupItem() const override { return false; }
    bool isSelectable() const override { return true; }
    bool showsDisclosureTriangle() const override { return false; }
    std::optional<double> height() const override { return std::nullopt; }
    // All the items that it is given, unchanged.
    ItemTest itemTest(TVKInnerLibraryControllerInterface *innerLibraryViewController) override;
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *controller) override;
    bool allowsItemDeletion() const override { return true; }
    bool usesInternalItemDeletion() const override { return false; }
    QVariant identifier() const override { return kIdentifier; }

    // Copy for a drag that holds local files, while file drops are offered.
    Qt::DropAction validateDrop(const TVKDraggingInfo &info, int proposedChildIndex) override;
    // The file-drop limits, then the count and the announcement; the index is not used.
    bool acceptDrop(const TVKDraggingInfo &info, int childIndex) override;
    QString cellViewIdentifier() const override { return kRegularItemCellViewIdentifier; }
    QWidget *newCellView() override { return nullptr; }
    // The view must be a platform::widgets::TableCellView ("invalid class" otherwise).
    void populateExistingCellView(QWidget *view) override;
    QString rowViewIdentifier() const override { return {}; }
    QWidget *newRowView() override { return nullptr; }
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *) override { return {}; }

private:
    void post(const QString &name, const QVariantMap &userInfo = {}) const;

    bool m_offersFileDrop = false;
};
