#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class TVKSidebarViewController;

// Fills the sidebar's contextual menu each time it opens: on empty space the three creation
// items, which travel the action chain from the outline view to whoever makes lists for this
// library window; on a stored list, smart list or list folder that row's own menu items; on the
// group rows and the Library row nothing. While the window shows a sheet the menu stays empty.
class TVKSidebarMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarMenuDelegate)

public:
    static inline const QString kLibraryNewListAction = QStringLiteral("libraryNewList");
    static inline const QString kLibraryNewListFolderAction
        = QStringLiteral("libraryNewListFolder");
    static inline const QString kLibraryNewSmartListAction = QStringLiteral("libraryNewSmartList");

    explicit TVKSidebarMenuDelegate(TVKSidebarViewController *sidebarViewController,
                                    QObject *parent = nullptr);
    ~TVKSidebarMenuDelegate() override;

    // menuNeedsUpdate: — for the outline's clicked row.
    void menuNeedsUpdate(QMenu *menu);

private:
    QPointer<TVKSidebarViewController> m_sidebarViewController;
};
