#pragma once

#include "sheets/smartlist/TVKSmartListSheetRowModel.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class QPushButton;
class QScrollArea;
class TVKAbstractComparisonItemFilter;
class TVKCompoundItemFilter;
class TVKInnerLibraryViewControllerInterface;
class TVKRowsContainer;
class TVKSmartListSheetAnimationNotificationObserver;
class TVKSmartListSheetButtonNotificationObserver;
class TVKSmartListSheetRowNotificationObserver;
class TVKSmartListSheetRowViewController;
class TVKSmartListSheetWindowContentView;
class TVKSmartListSheetWindowOurDelegate;
struct TVKSmartListSheetAttributes;

namespace platform {
struct Alert;
struct Notification;
} // namespace platform

// The smart-list sheet ("SmartListSheetWindow"): the filter tree of one smart list as a flat,
// indented list of rows (TVKSmartListSheetRowModel keeps their depths and kinds), edited with the
// rows' plus, dots and minus buttons, and folded back into a brand-new tree on OK; the tree it was
// given is never changed. Its outlets are widgets named "contentView", "scrollView",
// "rowsContainer", "okButton", "cancelButton" and the delegate object "ourDelegate".
//
// It ends through its sheet parent: 0 after OK, 1 after Cancel, Escape (without a calendar open:
// then Escape only takes the focus from the date field) and the window's close button.
//
// OK refuses, with a warning alert on the sheet and the focus on the field at fault, and the
// sheet stays open:
//   - a condition on an attribute that is gone ("Unknown Attribute"), focus on its field pop-up;
//   - a text that gives no value (a number, size or date the user's locale does not read), focus
//     on that text;
//   - a tree nested deeper than sidebar-items.plist can hold where the smart list lies (inside
//     `listFolders` list folders), naming the first row that lies too deep.
// A given tree that holds conditions the program could not read (TVKUnreadItemFilter, a group
// whose mode could not be read) shows what it could read; OK then asks first whether to replace
// them (unreadConditionsQuestion), and without a yes the sheet stays open.
// When attributes.plist cannot be read the sheet says so once and its OK stays disabled: it
// could not show the conditions on attributes. When types.plist cannot be read it says so once
// too; a group condition keeps its group, which it then shows as unknown. Empty groups are kept: an
// empty "all" or "none" matches every item, an empty "any" none (TVKItemFilterConstants).
//
// Alt held turns the rows' plus buttons into dots buttons (platform::widgets::Modifiers, read when
// a key goes down or up in the sheet). Main thread only.
class TVKSmartListSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetWindowController)

public:
    // initWithCompoundItemFilter:innerLibraryViewController: — a null filter shows an empty root.
    TVKSmartListSheetWindowController(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter,
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController, int listFolders = 0,
        QWidget *parent = nullptr);
    ~TVKSmartListSheetWindowController() override;

    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const;
    TVKSmartListSheetWindowContentView *contentView() const { return m_contentView; }
    TVKSmartListSheetWindowOurDelegate *ourDelegate() const { return m_ourDelegate; }
    QScrollArea *scrollView() const { return m_scrollView; }
    TVKRowsContainer *rowsContainer() const { return m_rowsContainer; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    const QList<TVKSmartListSheetRowViewController *> &rowViewControllers() const
    {
        return m_rowViewControllers;
    }
    // The rows' depths and kinds.
    QList<TVKSmartListSheetRowModel::Row> rows() const;
    bool attributesReadFailed() const;

    // The tree rebuilt from the rows: a new TVKCompoundItemFilter of new filters.
    std::shared_ptr<TVKCompoundItemFilter> compoundItemFilter() const;

    void ok();
    void cancel();
    // The content view's next key view (the first row's field) takes the focus; without one the
    // content view.
    void makeFirstKeyViewFirstResponder();

    void refreshRowsContainerWithCompoundItemFilter(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter);
    // The caller owns the rows (parented to the sheet).
    TVKSmartListSheetRowViewController *newCompoundRowViewControllerWithDepthLevel(quint64 depth);
    TVKSmartListSheetRowViewController *newComparisonRowViewControllerWithDepthLevel(quint64 depth);
    void updateColorsOfRowViewControllers();
    // The sheet's key loop, so that the whole sheet works without a mouse: each row's controls
    // as the row shows them (a group's mode; a condition's field, operator, values and units),
    // its - and + buttons, then Cancel and OK, and from OK back to the first row; Shift+Tab the
    // other way round. Controls that are hidden or disabled (the root's -) are passed over.
    void updateKeyViewLoop();
    QList<QWidget *> keyViewLoop() const;
    double selfWindowFullHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight) const;
    void setSelfWindowWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);

    // The observers' handlers.
    void plusButtonClicked(TVKSmartListSheetRowViewController *row);
    void dotsButtonClicked(TVKSmartListSheetRowViewController *row);
    void minusButtonClicked(TVKSmartListSheetRowViewController *row);
    void rowAnimationFrame(const platform::Notification &notification);

    // flagsChanged: — posts the Alt-down or Alt-up notification with the sheet as object, as
    // platform::widgets::Modifiers tells.
    void flagsChanged();

    // "The conditions of this smart list could not be read. Replace them?", with Replace and
    // Cancel: asked before the editor writes over conditions that could not be read.
    static platform::Alert unreadConditionsQuestion();

    // Both the identity on 0, 1 and 2 ("invalid mode" otherwise).
    static quint64 compoundViewControllerModeFromCompoundItemFilterMode(quint64 mode);
    static quint64 compoundItemFilterModeFromCompoundViewControllerMode(quint64 mode);

public slots:
    // Escape and the window's close button: as Cancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab go round the key loop (updateKeyViewLoop).
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    TVKSmartListSheetRowViewController *makeCompoundRow(quint64 mode, quint64 depth);
    TVKSmartListSheetRowViewController *
    makeComparisonRow(std::shared_ptr<TVKAbstractComparisonItemFilter> filter, quint64 depth);
    QList<QWidget *> keyViews() const;
    TVKSmartListSheetRowViewController *rowAt(qsizetype index) const;
    qsizetype indexOfRow(const TVKSmartListSheetRowViewController *row) const;
    void insertRows(const TVKSmartListSheetRowModel::Insertion &insertion, qsizetype afterIndex);
    void afterRowsChanged();
    void showRefusal(const QString &message, const QString &informativeText, QWidget *focus);
    // The first row that lies deeper than the place of the smart list lets it be stored; -1 when
    // the tree fits.
    qsizetype firstRowTooDeepForStoring(const std::shared_ptr<TVKCompoundItemFilter> &tree) const;
    void endSheetWithReturnCode(int returnCode);

    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    int m_listFolders = 0;
    // The given tree held conditions that could not be read, which the rows cannot show.
    bool m_givenTreeHoldsUnreadConditions = false;
    std::shared_ptr<const TVKSmartListSheetAttributes> m_attributes;
    TVKSmartListSheetWindowContentView *m_contentView = nullptr;
    TVKSmartListSheetWindowOurDelegate *m_ourDelegate = nullptr;
    QScrollArea *m_scrollView = nullptr;
    TVKRowsContainer *m_rowsContainer = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QList<TVKSmartListSheetRowViewController *> m_rowViewControllers;
    std::unique_ptr<TVKSmartListSheetButtonNotificationObserver> m_buttonObserver;
    std::unique_ptr<TVKSmartListSheetAnimationNotificationObserver> m_animationObserver;
    std::unique_ptr<TVKSmartListSheetRowNotificationObserver> m_rowObserver;
};
