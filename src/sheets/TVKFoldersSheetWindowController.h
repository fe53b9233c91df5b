#pragma once

#include "platform/Error.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class TVKFoldersSheetAddNewFolderRowViewController;
class TVKFoldersSheetFolderRowViewController;
class TVKFoldersSheetNotificationObserver;
class TVKInnerLibraryViewControllerInterface;
class TVKLibraryWindowControllerWidgetInterface;
class TVKRowsContainer;

namespace platform {
struct Notification;
}

// The library-folders sheet ("FoldersSheetWindow"): the folders that an import may move or copy
// files into, one row each in the order of folders.plist, or a single add row while there is
// none. A plus button adds a folder chosen in an open panel, a minus button removes its row's
// folder; each change writes folders.plist at once, so OK only ends the sheet, with a code
// nobody reads. Escape and the window's close button act as OK.
//
// A folders.plist rejected for a malformed entry reads as no folders: the only row then says that
// the stored folders could not be read, and has no plus button; adding and removing change
// nothing (logged, the generic alert), so that the stored entries are never written over.
// Outlets are widgets of the same object names ("scrollView", "rowsContainer", "okButton").
// Main thread only.
class TVKFoldersSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFoldersSheetWindowController)

public:
    // initWithInnerLibraryViewController:error: — null, logged, when the rows cannot be built.
    static std::unique_ptr<TVKFoldersSheetWindowController> initWithInnerLibraryViewController(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController, platform::Error *error);
    ~TVKFoldersSheetWindowController() override;

    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const;
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    QScrollArea *scrollView() const { return m_scrollView; }
    TVKRowsContainer *rowsContainer() const { return m_rowsContainer; }
    QPushButton *okButton() const { return m_okButton; }
    // The row controllers in row order: folder rows, or the add row alone.
    const QList<QObject *> &rowViewControllers() const { return m_rowViewControllers; }
    TVKFoldersSheetNotificationObserver *foldersSheetNotificationObserver() const
    {
        return m_foldersSheetNotificationObserver.get();
    }

    // Rebuilds every row from folders.plist, without animation.
    bool refreshRowsContainerWithError(platform::Error *error);
    // New rows, owned by the sheet: a folder row in the dark and light colours, an add row in the
    // dark one.
    TVKFoldersSheetFolderRowViewController *newFolderRowViewController();
    TVKFoldersSheetAddNewFolderRowViewController *newAddNewFolderRowViewController();
    // Backgrounds 0 (dark) at even positions and 1 (light) at odd ones.
    void updateColorsOfRowViewControllers();
    // Writes the list to folders.plist atomically; a rejected list is refused.
    bool saveSecurityScopedBookmarksArrayHelper(const QLMSecurityScopedBookmarksArrayHelper &helper,
                                                platform::Error *error);
    // The sheet's height for rows `rowsContainerHeight` high: the parts above and below the
    // scroll view, the rows and the scroll view's frame.
    double selfWindowFullHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);
    // Resizes the sheet to that height keeping its top edge, the sheet and its window fitted to
    // the screen.
    void setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);

    // Action of the OK button: ends the sheet; without a sheet parent it does nothing.
    void ok(QObject *sender);

    // What the observer hands on, for rows and row stacks in this sheet's window.
    // A plus button: the open panel, as a sheet of this sheet.
    void plusButtonClickedInRow(QObject *row);
    // What follows a confirmed open panel (kOpenPanelFollowUpDelay after it closed): the chosen
    // folder is checked, stored and shown in a new row after the plus button's `row`.
    void addFolderChosenInOpenPanel(QObject *row, const QStringList &urls);
    // A minus button: the row's folder leaves folders.plist and the row closes.
    void minusButtonClickedInRow(TVKFoldersSheetFolderRowViewController *row);
    void rowAnimationFrame(const platform::Notification &notification);

    // The window the sheet is attached to, or null.
    QWidget *sheetParent() const;

    // The pause between the open panel's end and the rest of an add, so that the panel's sheet
    // has gone before an alert may take its place.
    static constexpr double kOpenPanelFollowUpDelay = 0.05;
    // Tests: another pause (0 runs the rest at the next turn of the event loop); negative
    // restores kOpenPanelFollowUpDelay.
    static void setOpenPanelFollowUpDelayForTesting(double seconds);

public slots:
    // Escape and the window's close button: as OK, so that the sheet ends through its parent.
    void reject() override;

private:
    explicit TVKFoldersSheetWindowController(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController);

    void buildWindow();
    TVKLibraryWindowControllerWidgetInterface *libraryWindowController() const;
    // The library's name, for alerts.
    QString libraryName() const;
    // A fresh list from folders.plist for a change: nothing (logged, the generic alert shown)
    // when it cannot be read or was rejected, since storing it would erase the folders it holds.
    std::optional<QLMSecurityScopedBookmarksArrayHelper> foldersListForChange();
    void setRowViewControllers(const QList<QObject *> &rows);
    void replaceOnlyRowWith(QObject *row);
    void showNoWriteAccessAlert();
    void scrollRowsToBottom();

    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    QColor m_lightColor;
    QColor m_darkColor;
    QScrollArea *m_scrollView = nullptr;
    TVKRowsContainer *m_rowsContainer = nullptr;
    QPushButton *m_okButton = nullptr;
    QList<QObject *> m_rowViewControllers;
    std::unique_ptr<TVKFoldersSheetNotificationObserver> m_foldersSheetNotificationObserver;
};
