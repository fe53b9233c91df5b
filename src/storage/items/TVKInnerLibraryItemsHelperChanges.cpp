/*
 * Sets values under one key on a batch of items as a single undoable change. The single-value
 * setter repeats its value and hands over to the many-values setter, which ends the list's pending
 * reading, writes the items and collects their old values beside the ids. When a value really
 * changed, it registers an undo step that calls the same setter with those old values, names the
 * step and has the right pane refreshed. The name comes from the key itself, or from the
 * attributes file when the key is a UUID.
 */
#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/ValueEquality.h"
#include "storage/AlertCustom.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"

// The value changes made on the user's behalf, with their undo steps.

using namespace Qt::StringLiterals;
using TVKInnerLibraryItemsHelperInternals::Attributes;
using TVKInnerLibraryItemsHelperInternals::errorText;
using TVKInnerLibraryItemsHelperInternals::readAttributes;

namespace {

// NSString's capitalizedString: the first character of every word in upper case and the others
// in lower case; words are separated by white space.
QString capitalizedString(const QString &text)
{
    // Inner capitals are lost, as the rest of each word is lowered: "fileName kind" becomes
    // "Filename Kind". White space is copied unchanged, runs included.
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace()) {
            ++end;
        }
        // A character outside the basic plane takes two UTF-16 units; both must reach toUpper
        // together, since half a pair has no case mapping. The bound i + 1 < end keeps the
        // look-ahead inside the word.
        const qsizetype firstLength
            = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate() ? 2
                                                                                             : 1;
        result.append(text.mid(i, firstLength).toUpper());
        result.append(text.mid(i + firstLength, end - i - firstLength).toLower());
        i = end;
    }
    return result;
}

QString changeActionName(const QString &name)
{
    return AlertCustom::quoted(name) + u" Change"_s;
}

} // namespace

void TVKInnerLibraryItemsHelper::
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        const QVariant &value, const QList<quint64> &itemIds, const QString &key)
{
    if (itemIds.isEmpty()) {
        QLM_WARNING(u"No item ids. Should probably never occur."_s);
        return;
    }
    // One copy of the value per id: three ids and the value 5 give 5, 5, 5, which meets the
    // same-count rule.
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        QVariantList(itemIds.size(), value), itemIds, key);
}

void TVKInnerLibraryItemsHelper::
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        const QVariantList &values, const QList<quint64> &itemIds, const QString &key)
{
    QLM_ASSERT(values.size() == itemIds.size(), u"same count expected"_s);
    // The list's pending work reads the items as they are now; it shows what it would have shown
    // before this change.
    finishReadingItems();
    const QLMResolvedKey resolvedKey = TVKItem::resolveKey(key);
    QList<quint64> ids;
    QVariantList oldValues;
    bool changed = false;
    for (qsizetype i = 0; i < itemIds.size(); ++i) {
        const std::shared_ptr<TVKItem> item = m_allItemsDictionary.value(itemIds.at(i));
        if (!item) {
            QLM_WARNING(u"Item with id "_s + QString::number(itemIds.at(i))
                        + u" not found. Should probably never happen."_s);
            continue;
        }
        const QVariant oldValue = item->valueForResolvedKey(resolvedKey);
        // Ids and old values are appended together, and only for items found, so they stay paired
        // even when an id is skipped. Items that keep their value are recorded too: setting "b" on
        // items holding "a" and "b" records "a" and "b", and undoing then writes only the first.
        ids.append(itemIds.at(i));
        oldValues.append(oldValue);
        // Whether storing the value changes nothing, by the rule of TVKItem's setters.
        if (platform::ValueEquality::isEqual(oldValue, values.at(i))) {
            continue;
        }
        item->setValue(values.at(i), resolvedKey);
        // A value that the item refused (a read-only key, a value of the wrong kind) changed
        // nothing and needs no undo step.
        if (!platform::ValueEquality::isEqual(oldValue, item->valueForResolvedKey(resolvedKey))) {
            changed = true;
        }
    }
    if (!changed) {
        return;
    }

    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    // The new values are already stored at this point; without a controller they stay, with no
    // undo step and no refresh.
    if (!controller) {
        return;
    }
    if (platform::UndoManager *undoManager = controller->undoManager()) {
        const std::weak_ptr<int> alive = m_lifeToken;
        undoManager->registerUndoWithTarget(this, [this, alive, oldValues, ids, key] {
            if (!alive.expired()) {
                recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(oldValues,
                                                                                        ids, key);
            }
        });
        // The step is registered before its name is looked up, so a failed lookup, which gives an
        // empty name, still leaves the change undoable.
        undoManager->setActionName(actionNameForKey(key, controller));
    }
    controller->refreshValuesOfExistingTextFieldsInRightPane();
}

QString TVKInnerLibraryItemsHelper::actionNameForKey(const QString &key,
                                                     TVKInnerLibraryControllerInterface *controller)
{
    if (!QLMUuid::isUuidString(key)) {
        return changeActionName(capitalizedString(key));
    }
    Attributes attributes;
    platform::Error error;
    if (!readAttributes(m_innerLibraryViewController.data(), &attributes, true, &error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names. Error: "_s + errorText(error));
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            libraryNameForAlerts(), error, ErrorCustom::Access::Read,
            u"The change was made; only its name in the Edit menu is missing."_s));
        return QString();
    }
    // An exact, case-sensitive match, so the key must be in the canonical form that readAttributes
    // returns. The index found also selects the name, as the two lists run in parallel.
    const qsizetype index = attributes.uuidStrings.indexOf(key);
    if (index < 0) {
        QLM_ERROR(u"uuidStrings should contain key."_s);
        controller->genericShouldNotHaveOccurredModalAlert();
        return QString();
    }
    return changeActionName(attributes.names.at(index));
}
