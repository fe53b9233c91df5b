#pragma once

#include "storage/types/TVKTypesSheetInfo.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QLMTokenTextView;
class TVKRowsContainer;
class TVKTypesSheetNotificationObserver;
class TVKTypesSheetRowViewController;
namespace platform {
struct Notification;
}

// The file types sheet ("TypesSheetWindow"): the library's type mode, allowed extensions and type
// groups. It writes nothing itself: OK hands the settings to the caller's saver, and the sheet ends
// through its sheet parent with 0 once they are saved (1 after Cancel); the caller then takes
// typesSheetInfo(). Escape and the window's close button act as Cancel.
//
// Two modes, shown by the mode box (outlet "modeViewBox") as one of two views:
// - file extensions ("fileExtensionsModeView"): a checkbox that shows or hides the list of allowed
//   extensions; hiding it keeps the tokens for this showing, but the result then has no
//   restriction;
// - type groups ("typeGroupsModeView"): a checkbox and one row per group (name, extensions, minus
//   and plus; only the last row shows its plus). Entering the mode without groups makes one "New
//   Type Group"; removing the last group goes back to file extensions. The rows stay while the
//   sheet shows file extensions, so switching back and forth keeps them.
//
// OK lower-cases the extensions and drops repeats (compared lower-cased and canonically
// decomposed, the form in which the program compares extensions everywhere, so "JPG", "jpg" and an
// accented letter typed either way are one extension), trims the group names, checks the groups
// (unique names, neither "Other" nor "None", at least one extension each, no extension in two
// groups) with a warning that puts the focus on the offending field, and asks before smart-list
// entries would lose the groups they refer to. Main thread only.
class TVKTypesSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKTypesSheetWindowController)

public:
    // Sizes of the mode box: both modes' widths, and the file-extensions view's heights with and
    // without the token list.
    static constexpr int kFileExtensionsModeBoxWidth = 450;
    static constexpr int kFileExtensionsModeBoxHeightWithTokenList = 81;
    static constexpr int kFileExtensionsModeBoxHeightWithoutTokenList = 24;
    static constexpr int kTypeGroupsModeBoxWidth = 600;

    // initWithTypesSheetInfo:typeGroupUuidsInUseInSmartLists:otherTypeGroupIsReferredToInAtLeastOneSmartList:
    // — the stored settings, the groups that smart-list filters refer to (none: no list refers to
    // a group) and whether some filter refers to "Other".
    TVKTypesSheetWindowController(
        const TVKTypesSheetInfo &typesSheetInfo,
        const std::optional<QList<QUuid>> &typeGroupUuidsInUseInSmartLists,
        bool otherTypeGroupIsReferredToInAtLeastOneSmartList, QWidget *parent = nullptr);
    ~TVKTypesSheetWindowController() override;

    // Saves the settings OK ends with, before the sheet ends: false keeps the sheet open with the
    // user's edits (the saver has told why), so that OK can be pressed again. Without a saver OK
    // ends at once.
    using Saver = std::function<bool(const TVKTypesSheetInfo &typesSheetInfo)>;
    void setSaver(Saver saver);

    // The settings the sheet's controls show now, as a new record. In type-groups mode every row
    // must have a name and extensions (OK has checked them), otherwise a broken invariant.
    TVKTypesSheetInfo typesSheetInfo() const;

    QFrame *modeViewBox() const { return m_modeViewBox; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *fileExtensionsModeView() const { return m_fileExtensionsModeView; }
    QWidget *typeGroupsModeView() const { return m_typeGroupsModeView; }
    QRadioButton *fileExtensionsRadioButton() const { return m_fileExtensionsRadioButton; }
    QRadioButton *typeGroupsRadioButton() const { return m_typeGroupsRadioButton; }
    QCheckBox *fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox() const
    {
        return m_fileExtensionsModeCheckbox;
    }
    QWidget *fileExtensionsModeTokenTextViewScrollView() const
    {
        return m_fileExtensionsModeTokenTextViewScrollView;
    }
    QLMTokenTextView *fileExtensionsModeTokenTextView() const
    {
        return m_fileExtensionsModeTokenTextView;
    }
    QCheckBox *typeGroupsModeAllowTheImportingOfFilesInSpecifiedGroupsOnlyCheckbox() const
    {
        return m_typeGroupsModeCheckbox;
    }
    QScrollArea *typeGroupsModeScrollView() const { return m_typeGroupsModeScrollView; }
    // The space above the group rows' scroll view inside the type-groups view.
    double typeGroupsModeScrollViewTopConstraint() const;
    const QList<TVKTypesSheetRowViewController *> &typeGroupsModeRowViewControllers() const
    {
        return m_typeGroupsModeRowViewControllers;
    }
    TVKRowsContainer *typeGroupsModeRowsContainer() const { return m_typeGroupsModeRowsContainer; }
    TVKTypesSheetNotificationObserver *typesSheetNotificationObserver() const
    {
        return m_typesSheetNotificationObserver.get();
    }
    const std::optional<QList<QUuid>> &typeGroupUuidsInUseInSmartLists() const
    {
        return m_typeGroupUuidsInUseInSmartLists;
    }
    bool otherTypeGroupIsReferredToInAtLeastOneSmartList() const
    {
        return m_otherTypeGroupIsReferredToInAtLeastOneSmartList;
    }
    // The view the mode box shows now.
    QWidget *boxContentView() const { return m_boxContentView; }

    // Actions. ok() and cancel() end the sheet (0 and 1); without a sheet parent they end
    // nothing.
    void fileExtensionsRadioButton(QObject *sender);
    void typeGroupsRadioButton(QObject *sender);
    void
    fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox(QObject *sender);
    void ok(QObject *sender);
    void cancel(QObject *sender);

    void changeToFileExtensionsModeShowingTokenField(bool show, bool withAnimation);
    void changeToTypeGroupsModeWithAnimation(bool animate);

    // The rows become one per group, sorted by name in the program's collation.
    void refreshRowsContainerWithGroupUuids(const QList<QUuid> &groupUuids,
                                            const QStringList &groupNames,
                                            const QList<QStringList> &extensionsArrays);
    void refreshRowsContainerWithOneBrandNewRow();
    // A new row with a fresh UUID, owned by the caller.
    TVKTypesSheetRowViewController *newRowViewController() const;
    void updateColorsOfRowViewControllers();
    void updateKeyViewLoop();
    void updateEnabledStateOfOkButton();
    void removeDuplicatesFromAndMakeAllTokensLowercaseInTheTokenTextViewAndAllTheTokenTextFields();
    double selfWindowFullHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);
    void setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);

    // The observer's handlers.
    void plusButtonClickedInRow(TVKTypesSheetRowViewController *row);
    void minusButtonClickedInRow(TVKTypesSheetRowViewController *row);
    void rowAnimationFrame(const platform::Notification &notification);

    // The window the sheet is attached to, or null.
    QWidget *sheetParent() const;

    // The form in which the sheet compares two extensions: lower-cased and canonically
    // decomposed.
    static QString comparableExtension(const QString &extension);
    // The tokens lower-cased, blank ones and later repeats (in comparable form) dropped.
    static QStringList lowercaseExtensionsWithoutDuplicates(const QStringList &tokens);

protected:
    // A sheet begun with many groups is fitted to its screen now that it has a parent.
    void showEvent(QShowEvent *event) override;

public slots:
    // Escape and the window's close button: as Cancel, so that the sheet ends through its parent.
    void reject() override;

private:
    void buildWindow();
    // A mode view: the checkbox at its top, in a layout for what follows.
    QWidget *makeModeView(const QString &objectName, const QString &checkboxTitle,
                          const QString &checkboxObjectName, QCheckBox **checkbox,
                          QVBoxLayout **layout);
    QWidget *buildFileExtensionsModeView();
    QWidget *buildTypeGroupsModeView();
    void endSheetWithReturnCode(int returnCode);
    void setBoxContentView(QWidget *view);
    void setSheetSize(int width, double height);
    // The distances of the mode box from the window's top and bottom edges.
    double modeViewBoxTopDistance();
    double modeViewBoxBottomDistance();
    double modeViewBoxHorizontalMargins() const;
    void resetRows(const QList<TVKTypesSheetRowViewController *> &rows);
    void scrollRowsToBottom();
    // The problem of the groups, if any: its message, its row and whether the name field (rather
    // than the token field) gets the focus.
    bool showProblemWithTypeGroupsIfAny();
    void confirmOrEnd();
    void askThenEnd(const QString &messageText, const QString &informativeText);

    QWidget *m_topView = nullptr;
    QWidget *m_bottomView = nullptr;
    QFrame *m_modeViewBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPointer<QWidget> m_fileExtensionsModeView;
    QPointer<QWidget> m_typeGroupsModeView;
    QRadioButton *m_fileExtensionsRadioButton = nullptr;
    QRadioButton *m_typeGroupsRadioButton = nullptr;
    std::optional<QList<QUuid>> m_typeGroupUuidsInUseInSmartLists;
    bool m_otherTypeGroupIsReferredToInAtLeastOneSmartList = false;
    std::unique_ptr<TVKTypesSheetNotificationObserver> m_typesSheetNotificationObserver;
    QCheckBox *m_fileExtensionsModeCheckbox = nullptr;
    QWidget *m_fileExtensionsModeTokenTextViewScrollView = nullptr;
    QLMTokenTextView *m_fileExtensionsModeTokenTextView = nullptr;
    QCheckBox *m_typeGroupsModeCheckbox = nullptr;
    QScrollArea *m_typeGroupsModeScrollView = nullptr;
    QWidget *m_typeGroupsModeScrollViewTopSpacer = nullptr;
    QList<TVKTypesSheetRowViewController *> m_typeGroupsModeRowViewControllers;
    TVKRowsContainer *m_typeGroupsModeRowsContainer = nullptr;
    QWidget *m_boxContentView = nullptr;
    Saver m_saver;
};
