/*
 * Finds the type plug-in behind an attribute column and lets it supply the text, alignment and
 * editor of the column's cells. Painting, text and editing all start from the column's identifier
 * and go through one lookup. That lookup asks the set of failed identifiers, then the type
 * registry's cache, then the library's attributes file. A successful file read fills the
 * registry's cache and a failed one fills the set, so later paints of that column read no file.
 */
#include "views/list/TVKListExtraDelegate.h"

#include "companion/QLMUuid.h"
#include "companion/widgets/QLMObjectValueTextField.h"
#include "platform/Log.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QUuid>

using namespace Qt::StringLiterals;

TVKListExtraDelegate::TVKListExtraDelegate(QObject *parent, const QLocale &locale)
    : TVKListCellsDelegate(parent)
    , m_locale(locale)
    , m_typeHelper(TVKAppLevelTypeHelper::sharedInstance())
{
}

TVKListExtraDelegate::~TVKListExtraDelegate() = default;

void TVKListExtraDelegate::setListViewController(TVKListViewControllerInterface *listViewController)
{
    m_listViewController = listViewController;
    // The failures were found in the previous list's attributes file and say nothing about the
    // next one's.
    m_unavailable.clear();
}

void TVKListExtraDelegate::setTypeHelper(TVKAppLevelTypeHelper *typeHelper)
{
    m_typeHelper = typeHelper;
    // A type missing from the old registry may be available in the new one, so each attribute gets
    // another try.
    m_unavailable.clear();
}

bool TVKListExtraDelegate::itemDeleteIsAllowedFromCurrentlySelectedSidebarItem() const
{
    // The weakly held list may be gone, or may have no library controller; both cases answer no.
    const TVKInnerLibraryViewControllerInterface *inner
        = m_listViewController ? m_listViewController->innerLibraryViewController() : nullptr;
    return inner && inner->itemDeleteIsAllowedFromCurrentlySelectedSidebarItem();
}

const TVKTamsel10TypeWidgetProtocol *
TVKListExtraDelegate::typeCellsForType(const QString &type) const
{
    // An unavailable type is refused before the dictionary is asked. A plug-in object without the
    // table-cell interface also ends as null, through the cast below.
    if (!m_typeHelper || !m_typeHelper->typeIsAvailable(type)) {
        return nullptr;
    }
    return qobject_cast<TVKTamsel10TypeWidgetProtocol *>(
        m_typeHelper->typeDictionary().value(type));
}

const TVKTamsel10TypeWidgetProtocol *
TVKListExtraDelegate::tableCellsForAttributeColumnWithIdentifier(const QString &attributeUuid) const
{
    // The failed set comes before the cache, so a marked column stays empty even if its type is
    // cached later, until the set is cleared.
    if (!m_typeHelper || m_unavailable.contains(attributeUuid)) {
        return nullptr;
    }
    const QString cached = m_typeHelper->cachedTypeIdentifierForAttributeUuid(attributeUuid);
    // A cached type that is not available returns null here without being logged or marked, so the
    // column works again as soon as the registry offers the type.
    if (!cached.isNull()) {
        return typeCellsForType(cached);
    }
    TVKInnerLibraryViewControllerInterface *inner
        = m_listViewController ? m_listViewController->innerLibraryViewController() : nullptr;
    // The attribute is not marked: a list without a library can be asked again once it has one.
    if (!inner) {
        return nullptr;
    }
    QList<QUuid> uuids;
    QStringList types;
    platform::Error error;
    if (!TVKInnerLibraryAttributesFileWeakHelper(inner).attributeUuids(&uuids, &types, nullptr,
                                                                       &error)) {
        QLM_ERROR(u"Unable to read attributes file. Error: "_s + error.message);
        m_unavailable.insert(attributeUuid);
        return nullptr;
    }
    // Both sides are compared in canonical form, so an identifier that differs from the file's
    // UUID only in spelling still matches.
    const QString canonical = QLMUuid::canonicalStringFromString(attributeUuid);
    qsizetype found = -1;
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        if (QLMUuid::canonicalString(uuids.at(i)) == canonical) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        m_unavailable.insert(attributeUuid);
        return nullptr;
    }
    // The two lists run in parallel: the type at a position belongs to the UUID at the same
    // position.
    const QString &type = types.at(found);
    const TVKTamsel10TypeWidgetProtocol *cells = typeCellsForType(type);
    if (!cells) {
        QLM_ERROR(u"Warning: Type '"_s + type + u"' not available. Returning nil view."_s);
        m_unavailable.insert(attributeUuid);
        return nullptr;
    }
    // Only the list writes the cache, on the main thread.
    m_typeHelper->setCachedTypeIdentifier(type, attributeUuid);
    return cells;
}

void TVKListExtraDelegate::forgetUnavailableTypes()
{
    m_unavailable.clear();
}

QString TVKListExtraDelegate::textForCell(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return {};
    }
    const TVKTamsel10TypeWidgetProtocol *cells = tableCellsForAttributeColumnWithIdentifier(
        TVKListTableColumnSet::identifierOfColumn(index));
    return cells ? cells->tableCellStringForObjectValue(
               index.data(TVKListDataSource::kCellValueRole), m_locale)
                 : QString();
}

void TVKListExtraDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    TVKListCellsDelegate::initStyleOption(option, index);
    // The base class fills the option first and these values replace its own, so the order
    // matters. Without a plug-in the text is empty and the base's alignment stays.
    option->text = textForCell(index);
    if (const TVKTamsel10TypeWidgetProtocol *cells = tableCellsForAttributeColumnWithIdentifier(
            TVKListTableColumnSet::identifierOfColumn(index))) {
        option->displayAlignment = cells->tableCellTextAlignment();
    }
}

QWidget *TVKListExtraDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    (void)option;
    const TVKTamsel10TypeWidgetProtocol *cells = tableCellsForAttributeColumnWithIdentifier(
        TVKListTableColumnSet::identifierOfColumn(index));
    // With a null editor the view opens none, which keeps the cell read-only.
    if (!cells) {
        return nullptr;
    }
    // The conversion captures the plug-in pointer and a copy of the locale, not this delegate. The
    // plug-in must therefore outlive the editor.
    TVKListCellEditor *editor = TVKListCellEditor::editorForCell(
        index,
        [cells, locale = m_locale](const QString &string) {
            return cells->tableCellObjectValueForString(string, locale);
        },
        parent);
    editor->setAlignment(cells->tableCellTextAlignment());
    // The type's own words for a text it refuses, as its field in the attributes pane says them.
    if (QLineEdit *field = cells->attributesPaneViewController(nullptr)) {
        if (const auto *typed = qobject_cast<const QLMObjectValueTextField *>(field)) {
            editor->setRefusalMessage(typed->refusalMessage());
        }
        // The field was created only to read its message and has no further use. A field of
        // another class leaves the editor's message as it was.
        delete field;
    }
    return editor;
}
