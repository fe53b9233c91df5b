#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class TVKAttributesSheetAddNewAttributeRowViewController;
class TVKAttributesSheetAttributeRowViewController;
class TVKAttributesSheetNotificationObserver;
class TVKInnerLibraryViewControllerInterface;
class TVKRowsContainer;

namespace platform {
struct Notification;
}

// The custom attributes sheet ("AttributesSheetWindow"): one row per attribute of the library,
// renamed, added and removed in memory and committed on OK. It ends through its sheet parent with
// 0 after a successful commit and 1 after Cancel (Escape and the window's close button too); every
// failure leaves it open. Outlets are widgets named "scrollView", "rowsContainer", "okButton" and
// "cancelButton".
//
// OK backs the library up, checks the names, asks before deleting an attribute that items or
// smart lists use, and commits in an order that a failure at any step leaves readable: the
// columns of new attributes first (one already there, left by an earlier failed OK, counts as
// added), then the whole of attributes.plist in one atomic write, then the removal of the columns
// of deleted attributes. The OK stays disabled when attributes.plist could not be read, because
// the sheet then shows no attribute and its OK would delete them all, and while a new row has no
// type (no type plug-in is loaded), since an attribute typed "" could hold no value. Whether a
// deleted attribute holds values is asked of memory and of items.sqlite3, which also knows the
// values of a type whose plug-in is missing and those that could not be decoded. Main thread
// only.
class TVKAttributesSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAttributesSheetWindowController)

public:
    // initWithInnerLibraryViewController:
    explicit TVKAttributesSheetWindowController(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController,
        QWidget *parent = nullptr);
    ~TVKAttributesSheetWindowController() override;

    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const;
    QScrollArea *scrollView() const { return m_scrollView; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TVKRowsContainer *rowsContainer() const { return m_rowsContainer; }
    // Attribute rows or the one placeholder row, in display order.
    const QList<QObject *> &rowViewControllers() const { return m_rowViewControllers; }
    // The attribute rows, in display order (empty while the placeholder shows).
    QList<TVKAttributesSheetAttributeRowViewController *> attributeRowViewControllers() const;
    QColor whiteColor() const { return m_whiteColor; }
    QColor blueColor() const { return m_blueColor; }

    void refreshRowsContainer();
    // The caller owns the rows (they are parented to the sheet).
    TVKAttributesSheetAttributeRowViewController *
    newAttributeRowViewControllerWithUuid(const QUuid &uuid);
    TVKAttributesSheetAddNewAttributeRowViewController *newAddNewAttributeRowViewController();
    void updateColorsOfRowViewControllers();
    // The sheet's key loop, so that the whole sheet works without a mouse: each row's name
    // field, type pop-up, − and + buttons in row order (the placeholder row's +), then Cancel
    // and OK, and from OK back to the first row; Shift+Tab the other way round. Controls that
    // are disabled or hidden (a stored attribute's pop-up, the + of all rows but the last) are
    // passed over.
    void updateKeyViewLoop();
    QList<QWidget *> keyViewLoop() const;
    void giveFocusToFirstTextField();
    double selfWindowFullHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);
    void setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);

    // The observer's handlers.
    void placeholderPlusButtonClicked(TVKAttributesSheetAddNewAttributeRowViewController *row);
    void attributePlusButtonClicked(TVKAttributesSheetAttributeRowViewController *row);
    void minusButtonClicked(TVKAttributesSheetAttributeRowViewController *row);
    void rowAnimationFrame(const platform::Notification &notification);
    // OK is enabled exactly when the attributes were read, no name is empty after trimming and
    // every new row has a type.
    void updateOkButton();

    // Actions of the buttons. Without a sheet parent the sheet is not ended.
    void ok(QObject *sender);
    void cancel(QObject *sender);

    // The window the sheet is attached to, or null.
    QWidget *sheetParent() const;

    // Tests: the commit steps, and a seam that makes one of them fail (null: none fails).
    enum class CommitStep { AddColumns, WriteAttributes, RemoveColumns };
    static void setCommitStepFailureForTesting(std::optional<CommitStep> step);

public slots:
    // Escape and the window's close button: as Cancel, so that the sheet ends through its parent.
    void reject() override;

protected:
    // Tab and Shift+Tab go round the key loop (updateKeyViewLoop).
    bool focusNextPrevChild(bool next) override;

private:
    void buildWindow();
    void setRowViewControllers(const QList<QObject *> &rows);
    void endSheetWithReturnCode(int returnCode);
    void scrollRowsToBottom();
    bool rowHasNoType(const TVKAttributesSheetAttributeRowViewController *row) const;
    bool someRowHasNoType() const;
    // A new row without a type (no type plug-in is loaded) disables OK at once; the other checks
    // wait for the next edit of a name.
    void disableOkButtonWhenRowHasNoType(const TVKAttributesSheetAttributeRowViewController *row);
    void showNameCheckFailure(const QString &message,
                              TVKAttributesSheetAttributeRowViewController *row);
    void commit(const QList<QUuid> &uuids, const QStringList &types, const QStringList &names,
                const QList<QUuid> &addedUuids, const QList<QUuid> &deletedUuids);

    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    QColor m_whiteColor;
    QColor m_blueColor;
    QScrollArea *m_scrollView = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    TVKRowsContainer *m_rowsContainer = nullptr;
    QList<QObject *> m_rowViewControllers;
    // attributes.plist could not be read at opening: the sheet shows nothing to commit.
    bool m_attributesReadFailed = false;
    // The attributes of attributes.plist as the sheet read them: their rows keep their types.
    QSet<QUuid> m_storedUuids;
    // Columns whose removal a failed OK left undone, removed by the next OK.
    QStringList m_columnsLeftToRemove;
    // An OK wrote attributes.plist, whatever failed after it.
    bool m_attributesFileWritten = false;
    std::unique_ptr<TVKAttributesSheetNotificationObserver> m_attributesSheetNotificationObserver;
};
