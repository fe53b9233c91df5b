#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QFrame;
class QLineEdit;
class QWidget;
class TVKAttributesPaneLabel;
class TVKAttributesPaneNotificationObserver;
class TVKRightPaneViewController;
class TVKViewBelowOutlineViewHeaderViewController;

// The attributes inspector, below "ATTRIBUTES" in the right pane: for every custom attribute of
// the library, in the order of their names, a label and a value field made by the attribute's
// type plug-in. The fields show the value that the selected items have in common ("Multiple
// Values" where they differ, "No Selection" without a selection); editing a field sets the value
// on all selected items as one undoable change.
//
// A field is written only when the user changed its text since the last refresh or commit
// (QLineEdit::isModified): leaving a "Multiple Values" field without typing would otherwise erase
// the attribute on every selected item, and leaving a field whose value the plug-in shows in
// other digits would rewrite every item with an undo step. A text that gives no value of the
// type (hasAcceptableInput() false) is never written: the field beeps and shows the value again.
//
// An attribute whose type has no plug-in keeps its label and gets a disabled, empty field that
// refreshes and commits skip.
//
// Main thread only.
class TVKAttributesPaneViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAttributesPaneViewController)

public:
    // The layout distances of the rows.
    static constexpr int kLabelLeft = 5;
    static constexpr int kFieldLeft = 4;
    static constexpr int kRight = 2;
    static constexpr int kLabelToField = 5;
    static constexpr int kFieldToNextLabel = 13;
    static constexpr int kBelowLastField = 11;

    // One placement of a row's view in attributesView: its distances from the left and right
    // edges and from the top.
    struct Constraint
    {
        QPointer<QWidget> view;
        int left = 0;
        int right = 0;
        int top = 0;
    };

    explicit TVKAttributesPaneViewController(TVKRightPaneViewController *rightPaneViewController);
    ~TVKAttributesPaneViewController() override;

    // The box (objectName "attributesPaneView").
    QWidget *view() const;

    void refreshEntireAttributesPane();
    void refreshValuesOfExistingTextFields();
    // control:textView:doCommandBySelector: — Return ("insertNewline:") in one of the fields
    // commits its value and selects its whole text again, keeping the focus; answers whether the
    // command was handled.
    bool controlTextViewDoCommandBySelector(QLineEdit *control, const char *command);
    // The pane observer's commit of `field` at the end of its editing.
    void commitValueOfTextField(QLineEdit *field);
    // Commits every field the user typed in since its last refresh or commit. A field keeps its
    // edit while its window is not active (FocusOut for another window or a menu commits
    // nothing), so the window's close and the quit end it here.
    void commitEditing();

    TVKAttributesPaneLabel *attributeLabelViewWithString(const QString &string) const;
    void removeFourArrayViewsAndConstraintsFromAttributesViewAndResetFourArrays();
    void resetConstraintsAndViewsBasedOnFourArrays();

    TVKRightPaneViewController *rightPaneViewController() const;
    TVKViewBelowOutlineViewHeaderViewController *scrollViewController() const
    {
        return m_scrollViewController.get();
    }
    QWidget *noAttributesView() const { return m_noAttributesView; }
    QWidget *attributesView() const { return m_attributesView; }
    const QStringList &attributeUuidStrings() const { return m_attributeUuidStrings; }
    const QStringList &attributeTypes() const { return m_attributeTypes; }
    const QList<TVKAttributesPaneLabel *> &attributeLabelViews() const
    {
        return m_attributeLabelViews;
    }
    // The plug-ins' fields (the "view controllers" whose views are text fields).
    const QList<QLineEdit *> &attributeViewControllers() const
    {
        return m_attributeViewControllers;
    }
    const std::vector<Constraint> &constraints() const { return m_constraints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyConstraints();
    // The index of `field` among the plug-ins' fields, or -1.
    qsizetype indexOfField(const QObject *field) const;
    void postDidEndEditing(QLineEdit *field);

    QPointer<TVKRightPaneViewController> m_rightPaneViewController;
    QPointer<QFrame> m_view;
    QPointer<QWidget> m_noAttributesView;
    QPointer<QWidget> m_attributesView;
    TVKAttributesPaneLabel *m_attributeLabelViewTemplate = nullptr;
    std::unique_ptr<TVKViewBelowOutlineViewHeaderViewController> m_scrollViewController;
    QStringList m_attributeUuidStrings;
    QStringList m_attributeTypes;
    QList<TVKAttributesPaneLabel *> m_attributeLabelViews;
    QList<QLineEdit *> m_attributeViewControllers;
    // Per attribute: whether its type has a plug-in (false: a disabled stand-in field).
    QList<bool> m_attributeTypeIsAvailable;
    std::vector<Constraint> m_constraints;
    std::unique_ptr<TVKAttributesPaneNotificationObserver> m_notificationObserver;
};
