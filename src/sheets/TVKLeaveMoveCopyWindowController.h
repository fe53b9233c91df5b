#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QFrame;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TVKLeaveMoveCopyFolderRowViewController;
class TVKRowsContainer;

// The sheet that asks, before files are imported into a library with library folders, whether
// the files stay where they are or are moved or copied into one of those folders
// ("LeaveMoveCopyWindow"; its outlets are widgets of the same object names). It ends through its
// sheet parent with 0 (Cancel), 1 (Import, leaving the files in place), 2 (Move) or 3 (Copy); the
// caller then reads selectedFolderURL(). Escape and the window's close button act as Cancel.
//
// Two states: the leave view (Import or Cancel), and the move/copy view with one row per folder,
// where Move and Copy are enabled only while a row is chosen. Every switch to the move/copy view
// rebuilds the rows, none chosen. A folder that cannot be written to is listed but cannot be
// chosen. Without folders only the leave view can be shown. Main thread only.
class TVKLeaveMoveCopyWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLeaveMoveCopyWindowController)

public:
    enum ReturnCode { Cancel = 0, Import = 1, Move = 2, Copy = 3 };

    // initWithFolderUrls: — the library folders offered, in order (may be empty).
    explicit TVKLeaveMoveCopyWindowController(const QStringList &folderUrls,
                                              QWidget *parent = nullptr);
    ~TVKLeaveMoveCopyWindowController() override;

    const QStringList &folderUrls() const { return m_folderUrls; }
    QRadioButton *leaveFilesAloneRadioButton() const { return m_leaveFilesAloneRadioButton; }
    QRadioButton *moveCopyFilesRadioButton() const { return m_moveCopyFilesRadioButton; }
    QFrame *box() const { return m_box; }
    QWidget *leaveFilesAloneView() const { return m_leaveFilesAloneView; }
    QWidget *moveCopyFilesView() const { return m_moveCopyFilesView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    TVKRowsContainer *rowsContainer() const { return m_rowsContainer; }
    const QList<TVKLeaveMoveCopyFolderRowViewController *> &rowViewControllers() const
    {
        return m_rowViewControllers;
    }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *moveButton() const { return m_moveButton; }
    QPushButton *copyButton() const { return m_copyButton; }
    // The view the box shows now.
    QWidget *boxContentView() const { return m_boxContentView; }

    // The chosen folder: null while the leave radio is on or the move/copy radio is off or no row
    // is chosen; otherwise the folder of the first chosen row.
    QString selectedFolderURL() const;

    // Actions. The last four end the sheet with 1, 2, 3 and 0; without a sheet parent they do
    // nothing.
    void leaveFilesAloneRadioButton(QObject *sender);
    void moveCopyFilesRadioButton(QObject *sender);
    void import(QObject *sender);
    void move(QObject *sender);
    void copy(QObject *sender);
    void cancel(QObject *sender);

    void refreshRowsContainer();
    void updateColorsOfRowViewControllers();
    // The sheet's height for rows `rowsContainerHeight` high: the part above the box, the part of
    // the move/copy view below the scroll view, the rows and the scroll view's frame.
    double selfWindowFullHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);
    void changeToLeaveFilesAloneViewWithAnimation(bool animate);
    void changeToMoveCopyFilesViewWithAnimation(bool animate);

    // The window the sheet is attached to, or null.
    QWidget *sheetParent() const;

    // Whether the folder at `path` may be written to, so that files can be moved or copied into
    // it (access(W_OK)); the library-folders sheet refuses such a folder by the same check.
    static bool folderIsWritable(const QString &path);
    // Tests: replaces that check (tests run as root, who may write everywhere). Null restores it.
    static void setFolderIsWritableForTesting(std::function<bool(const QString &path)> check);

protected:
    // A sheet begun with many rows is fitted to its screen now that it has a parent.
    void showEvent(QShowEvent *event) override;

public slots:
    // Escape and the window's close button: as Cancel, so that the sheet ends through its parent.
    void reject() override;

private:
    void buildWindow();
    void endSheetWithReturnCode(int returnCode);
    void setBoxContentView(QWidget *view);
    void setSheetHeight(int width, double height);
    // The move/copy view's height for the rows, limited to the screen while the sheet is up.
    double fittedMoveCopyFilesViewSheetHeight();
    void radioButtonOfRowTurnedOn(const platform::Notification &notification);

    QStringList m_folderUrls;
    QRadioButton *m_leaveFilesAloneRadioButton = nullptr;
    QRadioButton *m_moveCopyFilesRadioButton = nullptr;
    QFrame *m_box = nullptr;
    QPointer<QWidget> m_leaveFilesAloneView;
    QPointer<QWidget> m_moveCopyFilesView;
    QScrollArea *m_scrollView = nullptr;
    TVKRowsContainer *m_rowsContainer = nullptr;
    QList<TVKLeaveMoveCopyFolderRowViewController *> m_rowViewControllers;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QWidget *m_boxContentView = nullptr;
    platform::NotificationToken m_obs;
};
