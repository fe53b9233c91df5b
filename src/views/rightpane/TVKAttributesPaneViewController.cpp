/*
 * Shows a label and a line edit for each attribute of the library and writes edited values to the
 * selected items. refreshEntireAttributesPane() rebuilds the rows from the attributes file, and
 * refreshValuesOfExistingTextFields() fills them from the selection. Uuids, types, availability
 * flags, labels and fields sit in parallel lists, where one index stands for one attribute. Return
 * or a loss of focus passes through eventFilter() to a notification, which the observer brings
 * back to commitValueOfTextField().
 */
#include "views/rightpane/TVKAttributesPaneViewController.h"

#include "companion/QLMUuid.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ValueEquality.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "storage/AlertCustom.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/rightpane/TVKAttributesPaneLabel.h"
#include "views/rightpane/TVKAttributesPaneNotificationObserver.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The property that carries a field's typed value: refreshing sets it, committing reads it back.
const char *const kObjectValue = "objectValue";
const char *const kInsertNewline = "insertNewline:";

// Turns the updates of a widget off while it lives and back on at every exit, so that rebuilding
// or refilling many rows shows no intermediate state.
class UpdatesDisabled
{
public:
    explicit UpdatesDisabled(QWidget *widget) : m_widget(widget)
    {
        if (m_widget) {
            // The earlier state is kept so that an inner guard does not turn updates on while an
            // outer one still holds them off.
            m_wasEnabled = m_widget->updatesEnabled();
            m_widget->setUpdatesEnabled(false);
        }
    }
    ~UpdatesDisabled()
    {
        if (m_widget && m_wasEnabled) {
            m_widget->setUpdatesEnabled(true);
        }
    }
    UpdatesDisabled(const UpdatesDisabled &) = delete;
    UpdatesDisabled &operator=(const UpdatesDisabled &) = delete;

private:
    // Weak, so that a widget deleted during the guard's life is not touched at the end.
    QPointer<QWidget> m_widget;
    bool m_wasEnabled = false;
};

// The details go to the log only; the alert is the generic one and is given nothing of the
// message.
void errorWithAlert(const char *signature, const QString &message)
{
    platform::Log::error(signature, message);
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
}

} // namespace

TVKAttributesPaneViewController::TVKAttributesPaneViewController(
    TVKRightPaneViewController *rightPaneViewController)
    : m_rightPaneViewController(rightPaneViewController)
{
    // This view and the two inner ones below are made without a parent. Others may adopt them
    // later, so the destructor deletes whichever are still alive.
    m_view = new QFrame;
    m_view->setObjectName(u"attributesPaneView"_s);
    auto *boxLayout = new QVBoxLayout(m_view);
    boxLayout->setContentsMargins(0, 0, 0, 0);

    m_noAttributesView = new QWidget;
    m_noAttributesView->setObjectName(u"noAttributesView"_s);
    m_noAttributesView->setFixedHeight(100);
    auto *noAttributesLayout = new QVBoxLayout(m_noAttributesView);
    auto *noAttributesLabel = new QLabel(u"No Custom Attributes"_s, m_noAttributesView);
    noAttributesLabel->setAlignment(Qt::AlignCenter);
    noAttributesLabel->setEnabled(false);
    noAttributesLayout->addWidget(noAttributesLabel);

    m_attributesView = new QWidget;
    m_attributesView->setObjectName(u"attributesView"_s);
    // The filter hears this view's resizes, upon which applyConstraints() fits the rows to the new
    // width.
    m_attributesView->installEventFilter(this);

    // The template of the labels: small and bold, never shown itself.
    m_attributeLabelViewTemplate = new TVKAttributesPaneLabel(m_view);
    m_attributeLabelViewTemplate->setObjectName(u"attributeLabelViewTemplate"_s);
    QFont font = m_attributeLabelViewTemplate->font();
    font.setBold(true);
    // A 10 point font becomes 9 points.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    m_attributeLabelViewTemplate->setFont(font);
    m_attributeLabelViewTemplate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_attributeLabelViewTemplate->hide();

    // Begins with the view for no attributes; resetConstraintsAndViewsBasedOnFourArrays() swaps
    // the inner view once there are rows.
    m_scrollViewController = std::make_unique<TVKViewBelowOutlineViewHeaderViewController>(
        m_noAttributesView, u"ATTRIBUTES"_s, false, -8, 8, true, true, 0, 0);
    m_scrollViewController
        ->setupOutlineViewToUseStandardBehaviorForValidateProposedFirstResponder();
    boxLayout->addWidget(m_scrollViewController->view());

    m_notificationObserver = std::make_unique<TVKAttributesPaneNotificationObserver>(this);
    // Rows first, values second: the second call only fills fields that the first has made.
    refreshEntireAttributesPane();
    refreshValuesOfExistingTextFields();
}

TVKAttributesPaneViewController::~TVKAttributesPaneViewController()
{
    // The observer goes first, so that a field losing the focus during the teardown no longer
    // commits into a pane that is being destroyed.
    m_notificationObserver.reset();
    // The fields are children of attributesView, which goes first when the window does.
    if (m_attributesView) {
        // The filter reads the list of fields in this object, so the fields must stop calling it
        // before they are deleted below.
        for (QLineEdit *field : std::as_const(m_attributeViewControllers)) {
            field->removeEventFilter(this);
        }
    }
    // The controller goes before the views it was given. A view that has already been deleted
    // along with a parent leaves a null pointer, and deleting null does nothing.
    m_scrollViewController.reset();
    delete m_noAttributesView.data();
    delete m_attributesView.data();
    delete m_view.data();
}

QWidget *TVKAttributesPaneViewController::view() const
{
    return m_view.data();
}

TVKRightPaneViewController *TVKAttributesPaneViewController::rightPaneViewController() const
{
    return m_rightPaneViewController.data();
}

void TVKAttributesPaneViewController::refreshEntireAttributesPane()
{
    const UpdatesDisabled updatesDisabled(m_view);
    // The first call empties the lists and fills them again from the file, the second places what
    // was made or shows the view for no attributes. The new fields hold no values yet, so
    // refreshValuesOfExistingTextFields() has to follow, as in the constructor.
    removeFourArrayViewsAndConstraintsFromAttributesViewAndResetFourArrays();
    resetConstraintsAndViewsBasedOnFourArrays();
    if (m_scrollViewController) {
        m_scrollViewController->reloadOutlineView();
    }
}

void TVKAttributesPaneViewController::
    removeFourArrayViewsAndConstraintsFromAttributesViewAndResetFourArrays()
{
    // Out of the arrays first, so that a field that loses the focus while it goes is no longer
    // one of the pane's and commits nothing.
    const QList<TVKAttributesPaneLabel *> labels = std::exchange(m_attributeLabelViews, {});
    const QList<QLineEdit *> fields = std::exchange(m_attributeViewControllers, {});
    m_attributeUuidStrings.clear();
    m_attributeTypes.clear();
    m_attributeTypeIsAvailable.clear();
    m_constraints.clear();
    for (QLineEdit *field : fields) {
        field->removeEventFilter(this);
        // Deleted at once, not later: code that may lead here and uses a field afterwards must
        // hold it by QPointer, as controlTextViewDoCommandBySelector() and commitEditing() do.
        delete field;
    }
    qDeleteAll(labels);

    TVKRightPaneViewController *rightPane = m_rightPaneViewController.data();
    TVKInnerLibraryViewControllerInterface *inner
        = rightPane ? rightPane->innerLibraryViewController() : nullptr;
    // This and the early returns below leave all lists empty, which the layout step then shows as
    // no custom attributes.
    if (!inner) {
        errorWithAlert(Q_FUNC_INFO, u"ilvc not available."_s);
        return;
    }
    QList<QUuid> uuids;
    QStringList types;
    QStringList names;
    platform::Error error;
    if (!TVKInnerLibraryAttributesFileWeakHelper(inner).attributeUuids(&uuids, &types, &names,
                                                                       &error)) {
        platform::Log::error(Q_FUNC_INFO,
                             u"Unable to obtain attribute uuids, types, and names. Error: "_s
                                 + error.description());
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            inner->libraryName(), error, ErrorCustom::Access::Read,
            u"The item's attributes are not shown until the file can be read."_s));
        return;
    }
    QLM_ASSERT(uuids.size() == types.size() && types.size() == names.size(), u"count mismatch"_s);
    if (uuids.isEmpty()) {
        return;
    }
    const TVKAppLevelTypeHelper *registry = TVKAppLevelTypeHelper::sharedInstance();
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        // The canonical string is also the key under which the items' values are read and written
        // later.
        m_attributeUuidStrings.append(QLMUuid::canonicalString(uuids.at(i)));
        m_attributeTypes.append(types.at(i));
        m_attributeLabelViews.append(attributeLabelViewWithString(names.at(i)));
    }
    // Walks the types in the order in which the labels were added, so that label i and field i
    // belong to the same attribute.
    for (const QString &type : std::as_const(m_attributeTypes)) {
        const bool available = registry && registry->typeIsAvailable(type);
        const auto *widgetFacet = available
            ? qobject_cast<TVKTamsel10TypeWidgetProtocol *>(registry->typeDictionary().value(type))
            : nullptr;
        QLineEdit *field
            = widgetFacet ? widgetFacet->attributesPaneViewController(m_attributesView) : nullptr;
        if (available && widgetFacet) {
            QLM_ASSERT(field, u"vc expected"_s);
        }
        if (!field) {
            // No plug-in for the type (or none with fields): the name, and a field that shows
            // and writes nothing.
            field = new QLineEdit(m_attributesView);
            field->setEnabled(false);
            // The false entry keeps the flags in line with the other lists and makes refresh and
            // commit skip this row. The row gets no event filter either, so its keys and focus
            // changes go unheard.
            m_attributeTypeIsAvailable.append(false);
        } else {
            field->installEventFilter(this);
            m_attributeTypeIsAvailable.append(true);
        }
        field->setObjectName(u"attributeField"_s);
        m_attributeViewControllers.append(field);
    }
    QLM_ASSERT(m_attributeUuidStrings.size() == m_attributeTypes.size()
                   && m_attributeTypes.size() == m_attributeLabelViews.size()
                   && m_attributeLabelViews.size() == m_attributeViewControllers.size(),
               u"count mismatch"_s);
}

TVKAttributesPaneLabel *
TVKAttributesPaneViewController::attributeLabelViewWithString(const QString &string) const
{
    // The label is a child of the attributes view and would be deleted with it, should the pane
    // not remove it before.
    TVKAttributesPaneLabel *label
        = TVKAttributesPaneLabel::copyLabel(m_attributeLabelViewTemplate, string, m_attributesView);
    label->setObjectName(u"attributeLabel"_s);
    return label;
}

void TVKAttributesPaneViewController::resetConstraintsAndViewsBasedOnFourArrays()
{
    if (!m_scrollViewController) {
        return;
    }
    if (m_attributeUuidStrings.isEmpty()) {
        m_scrollViewController->setInnerView(m_noAttributesView);
        return;
    }
    int y = 0;
    for (qsizetype i = 0; i < m_attributeLabelViews.size(); ++i) {
        TVKAttributesPaneLabel *label = m_attributeLabelViews.at(i);
        QLineEdit *field = m_attributeViewControllers.at(i);
        QLM_ASSERT(label && field, u"views expected"_s);
        // Heights are settled here from the size hints, because applyConstraints() changes only
        // position and width.
        label->resize(label->width(), label->sizeHint().height());
        field->resize(field->width(), field->sizeHint().height());
        // y is the bottom edge of the field before. With labels 14 and fields 22 pixels high, the
        // first label is at 0, its field at 14 + kLabelToField, and y becomes 36 + kLabelToField;
        // the second label starts kFieldToNextLabel below that.
        const int top = i == 0 ? y : y + kFieldToNextLabel;
        const int labelHeight = label->height();
        const int fieldHeight = field->height();
        m_constraints.push_back({label, kLabelLeft, kRight, top});
        m_constraints.push_back({field, kFieldLeft, kRight, top + labelHeight + kLabelToField});
        y = top + labelHeight + kLabelToField + fieldHeight;
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        label->show();
        field->show();
    }
    m_attributesView->resize(m_attributesView->width(), y + kBelowLastField);
    // Called directly because the resize above need not bring an event: none comes when the size
    // stays the same, and a hidden view gets it only when shown.
    applyConstraints();
    m_scrollViewController->setInnerView(m_attributesView);
}

void TVKAttributesPaneViewController::applyConstraints()
{
    if (!m_attributesView) {
        return;
    }
    const int width = m_attributesView->width();
    for (const Constraint &constraint : m_constraints) {
        if (QWidget *view = constraint.view.data()) {
            // In a view 200 wide, margins of 10 and 10 leave a width of 180; in one 15 wide the
            // difference is -5, and the width becomes 0.
            view->setGeometry(constraint.left, constraint.top,
                              std::max(0, width - constraint.left - constraint.right),
                              view->height());
        }
    }
}

bool TVKAttributesPaneViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_attributesView && event->type() == QEvent::Resize) {
        applyConstraints();
        // False lets the view handle its resize as well.
        return false;
    }
    auto *field = qobject_cast<QLineEdit *>(watched);
    // A field that has been taken out of the list is ignored, even if it still sends events while
    // it is being removed.
    if (!field || indexOfField(field) < 0) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // True ends the key press here: the line edit does not see it and emits no
            // returnPressed() of its own. Key_Enter is the key of the number pad.
            return controlTextViewDoCommandBySelector(field, kInsertNewline);
        }
        return false;
    }
    case QEvent::FocusOut: {
        // Another window becoming active, or a menu opening, leaves the field being edited.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A filter runs before the watched object, so the post goes out before the field has
            // handled its loss of focus. The false below then lets the field handle it.
            postDidEndEditing(field);
        }
        return false;
    }
    default:
        return false;
    }
}

qsizetype TVKAttributesPaneViewController::indexOfField(const QObject *field) const
{
    // Compares addresses only and does not follow the pointer; -1 means that the field is not, or
    // no longer, one of the pane's.
    for (qsizetype i = 0; i < m_attributeViewControllers.size(); ++i) {
        if (m_attributeViewControllers.at(i) == field) {
            return i;
        }
    }
    return -1;
}

void TVKAttributesPaneViewController::postDidEndEditing(QLineEdit *field)
{
    // Writes nothing itself: the observer made in the constructor picks this up and calls
    // commitValueOfTextField(). It recognises the field by the notification's object.
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::kControlTextDidEndEditingNotification, static_cast<QObject *>(field));
}

bool TVKAttributesPaneViewController::controlTextViewDoCommandBySelector(QLineEdit *control,
                                                                         const char *command)
{
    // Another command, a null one or a field outside the pane gives false, which leaves the key to
    // the field.
    if (!command || std::strcmp(command, kInsertNewline) != 0 || indexOfField(control) < 0) {
        return false;
    }
    // The end of this edit, and the whole text selected for the next one; the focus stays.
    const QPointer<QLineEdit> field(control);
    postDidEndEditing(control);
    if (field) {
        field->selectAll();
    }
    return true;
}

void TVKAttributesPaneViewController::refreshValuesOfExistingTextFields()
{
    const UpdatesDisabled updatesDisabled(m_attributesView);
    TVKRightPaneViewController *rightPane = m_rightPaneViewController.data();
    TVKInnerLibraryViewControllerInterface *inner
        = rightPane ? rightPane->innerLibraryViewController() : nullptr;
    if (!inner) {
        errorWithAlert(Q_FUNC_INFO, u"ilvc not available."_s);
        return;
    }
    const TVKSelectedRows selected = inner->selectedRows();
    if (selected.empty()) {
        for (qsizetype i = 0; i < m_attributeViewControllers.size(); ++i) {
            // value() gives false for an index out of range, so a row without a flag counts as
            // unavailable.
            if (!m_attributeTypeIsAvailable.value(i)) {
                continue;
            }
            QLineEdit *field = m_attributeViewControllers.at(i);
            // Read-only also makes commitValueOfTextField() return early, so nothing is written
            // while no item is selected.
            field->setReadOnly(true);
            field->setProperty(kObjectValue, QVariant());
            field->setText(QString());
            field->setPlaceholderText(u"No Selection"_s);
            field->setModified(false);
        }
        return;
    }
    if (m_attributeUuidStrings.isEmpty()) {
        return;
    }
    const TVKAppLevelTypeHelper *registry = TVKAppLevelTypeHelper::sharedInstance();
    for (qsizetype i = 0; i < m_attributeUuidStrings.size(); ++i) {
        if (!m_attributeTypeIsAvailable.value(i) || !registry) {
            continue;
        }
        QLineEdit *field = m_attributeViewControllers.at(i);
        QLM_ASSERT(field, u"text field expected"_s);
        const QString &uuid = m_attributeUuidStrings.at(i);
        QLM_ASSERT(QLMUuid::isUuidString(uuid), u"uuid string expected"_s);
        const TVKTamsel10TypeProtocol::ItemValueType valueType
            = registry->itemValueTypeForType(m_attributeTypes.at(i));
        // The distinct values, nil for an item without one; two are enough to know.
        QVariantList distinct;
        bool invalidType = false;
        // Resolved once per attribute, outside the walk over the items, since the key is the same
        // for each of them.
        const QLMResolvedKey key = TVKItem::resolveKey(uuid);
        selected.forEachItem([&](const TVKItem &item) {
            const QVariant value = item.valueForResolvedKey(key);
            // An invalid variant is an item without a value. It passes the type check and counts
            // as a value of its own in the comparison.
            if (value.isValid()
                && !TVKTamsel10TypeProtocol::valueIsOfItemValueType(value, valueType)) {
                invalidType = true;
                return false;
            }
            // Comparing with the first value alone is enough, as the list stops growing at two.
            // For 5, 5, 7, 5 it goes from [5] to [5] to [5, 7], and the lambda then returns false
            // because the last item cannot change the outcome.
            if (distinct.isEmpty()
                || !platform::ValueEquality::isEqual(distinct.constFirst(), value)) {
                distinct.append(value);
            }
            return distinct.size() < 2;
        });
        if (invalidType) {
            errorWithAlert(Q_FUNC_INFO, u"Invalid type. Should never happen."_s);
            return;
        }
        if (distinct.isEmpty()) {
            // Every selected item was removed since: as without a selection.
            distinct.append(QVariant());
        }
        // Lifts the read-only state that an empty selection leaves behind.
        field->setReadOnly(false);
        if (distinct.size() == 1) {
            // No text is set in this branch, unlike the others: showing the value is left to the
            // field's own handling of the property.
            field->setProperty(kObjectValue, distinct.constFirst());
            field->setPlaceholderText(QString());
        } else {
            // The field stays writable, so a value typed over "Multiple Values" goes to all
            // selected items.
            field->setProperty(kObjectValue, QVariant());
            field->setText(QString());
            field->setPlaceholderText(u"Multiple Values"_s);
        }
        // Cleared last, after value and text are in place, so that a refreshed field is not taken
        // for one the user typed in.
        field->setModified(false);
    }
}

void TVKAttributesPaneViewController::commitEditing()
{
    // The modified fields are gathered before the first commit, since a commit may replace the
    // list that is being walked.
    QList<QPointer<QLineEdit>> modified;
    for (QLineEdit *field : std::as_const(m_attributeViewControllers)) {
        if (field->isModified()) {
            modified.append(field);
        }
    }
    // A commit refreshes the fields (and may refill the pane): each field is checked again.
    for (const QPointer<QLineEdit> &field : std::as_const(modified)) {
        if (field && field->isModified()) {
            commitValueOfTextField(field);
        }
    }
}

void TVKAttributesPaneViewController::commitValueOfTextField(QLineEdit *field)
{
    // The index is looked up anew on each call, as the pane may have been refilled since the field
    // was made; a field no longer listed gives -1 and is left alone.
    const qsizetype index = indexOfField(field);
    if (index < 0 || m_attributeUuidStrings.size() != m_attributeViewControllers.size()
        || !m_attributeTypeIsAvailable.value(index)) {
        return;
    }
    // A copy, not a reference into the list, because the write below may lead to the lists being
    // refilled.
    const QString uuid = m_attributeUuidStrings.at(index);
    QLM_ASSERT(QLMUuid::isUuidString(uuid), u"uuid string expected"_s);
    // Only what the user typed since the last refresh or commit is written.
    if (!field->isModified() || field->isReadOnly()) {
        return;
    }
    if (!field->hasAcceptableInput()) {
        // A text that gives no value of the type: nothing is written, the value comes back.
        platform::Alerts::beep();
        // The refresh also clears the modified flag, so the rejected text is not tried again when
        // the field loses the focus.
        refreshValuesOfExistingTextFields();
        return;
    }
    // The typed value is written, not the text. It is read before the write, which refreshes the
    // fields and may replace the property.
    const QVariant value = field->property(kObjectValue);
    // Cleared before the write, so that a second end of editing, such as losing the focus right
    // after Return, finds nothing left to commit.
    field->setModified(false);

    TVKRightPaneViewController *rightPane = m_rightPaneViewController.data();
    TVKInnerLibraryViewControllerInterface *inner
        = rightPane ? rightPane->innerLibraryViewController() : nullptr;
    TVKInnerLibraryItemsHelper *itemsHelper = inner ? inner->innerLibraryItemsHelper() : nullptr;
    if (!itemsHelper) {
        return;
    }
    // The value goes to the items selected at this moment, not to those selected when typing
    // began, so pending edits must be committed before the selection changes.
    const QList<quint64> itemIds = inner->selectedRows().itemIds();
    if (itemIds.isEmpty()) {
        return;
    }
    // Sets the value where it differs, as one undo step, and refreshes these fields.
    itemsHelper->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        value, itemIds, uuid);
    // The list may be absent. Reloading it keeps the selection, so the pane goes on showing the
    // same items.
    if (TVKListViewControllerInterface *list = inner->listViewController()) {
        list->reloadTableViewPreservingSelection();
    }
}
