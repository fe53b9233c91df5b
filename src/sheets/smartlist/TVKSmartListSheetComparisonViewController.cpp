/*
 * Runs one comparison row: a pop-up chooses the left-hand key, and the key decides which editor
 * fills the right-hand box. The constructor turns a stored filter into a selected key and an
 * editor loaded with its values; a later choice in the pop-up replaces the editor with one at its
 * defaults. In both cases m_selectedKey is set first, because the code that picks the editor reads
 * it. comparisonItemFilter goes the other way and builds a filter from that key and the editor's
 * present state.
 */
#include "sheets/smartlist/TVKSmartListSheetComparisonViewController.h"

#include "companion/QLMUuid.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "companion/widgets/TVKSharedSmartListSheetFileSizeComparisonRightViewController.h"
#include "companion/widgets/TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController.h"
#include "companion/widgets/TVKSharedSmartListSheetStringComparisonRightViewController.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "sheets/smartlist/SmartListSheetPopUps.h"
#include "sheets/smartlist/TVKSmartListSheetReadOnlyComparisonRightViewController.h"
#include "sheets/smartlist/TVKSmartListSheetTypeComparisonRightViewController.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace SmartListSheetPopUps;

const QString kTVKSmartListSheetComparisonViewControllerRequestingKeyViewLoopRefreshNotification
    = u"kTVKSmartListSheetComparisonViewControllerRequestingKeyViewLoopRefreshNotification"_s;

namespace {

// Together with the date keys, the size key and the extension key these cover all of
// builtInKeys(). A built-in key missing from every branch would be taken for an attribute's UUID.
const QStringList kStringKeys
    = {TVKItemKeys::name, TVKItemKeys::lastResolvedFileName, TVKItemKeys::lastResolvedFilePath};
const QStringList kDateKeys
    = {TVKItemKeys::dateAdded, TVKItemKeys::lastResolvedFileContentModificationDate,
       TVKItemKeys::lastResolvedFileCreationDate};

// A null filter gives null silently, while a filter of another class gives null with a warning.
// Callers answer null with operator 0 and an invalid right-hand side. The pointer is borrowed, so
// the shared pointer must outlive its use.
template<typename Filter>
const Filter *filterOfClass(const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter,
                            const QString &className)
{
    const auto *cast = dynamic_cast<const Filter *>(filter.get());
    if (filter && !cast) {
        QLM_WARNING(u"Not "_s + className + u". Should never happen. Using default."_s);
    }
    return cast;
}

} // namespace

// The order is shared with the titles in fillPopUpButton, which pairs the two lists by position.
// The name must stay first, since the constructor falls back to index 0 for it.
const QStringList &TVKSmartListSheetComparisonViewController::builtInKeys()
{
    static const QStringList keys = {TVKItemKeys::name,
                                     TVKItemKeys::dateAdded,
                                     TVKItemKeys::lastResolvedFileContentModificationDate,
                                     TVKItemKeys::lastResolvedFileCreationDate,
                                     TVKItemKeys::lastResolvedFileExtension,
                                     TVKItemKeys::lastResolvedFileName,
                                     TVKItemKeys::lastResolvedFilePath,
                                     TVKItemKeys::lastResolvedFileSize};
    return keys;
}

// A null `attributes` is replaced by an empty set, so m_attributes can be used without a check
// everywhere else.
TVKSmartListSheetComparisonViewController::TVKSmartListSheetComparisonViewController(
    std::shared_ptr<TVKAbstractComparisonItemFilter> comparisonItemFilter,
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController,
    std::shared_ptr<const TVKSmartListSheetAttributes> attributes)
    : m_innerLibraryViewController(innerLibraryViewController)
    , m_attributes(attributes ? std::move(attributes)
                              : std::make_shared<const TVKSmartListSheetAttributes>())
    , m_view(new QWidget)
{
    QLM_ASSERT(m_innerLibraryViewController, u"fail"_s);
    m_view->setObjectName(u"SmartListSheetComparisonView"_s);
    auto *layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_popUpButton = new QComboBox(m_view);
    m_popUpButton->setObjectName(u"popUpButton"_s);
    m_popUpButton->setMinimumWidth(130);
    m_rightBox = new QWidget(m_view);
    m_rightBox->setObjectName(u"rightBox"_s);
    auto *boxLayout = new QHBoxLayout(m_rightBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_popUpButton);
    layout->addWidget(m_rightBox, 1);
    fillPopUpButton();

    std::shared_ptr<TVKAbstractComparisonItemFilter> filter = std::move(comparisonItemFilter);
    // Without a filter the row starts on the name, and the null filter passed on below gives the
    // text editor its defaults.
    const QString key = filter ? filter->leftHandSideRepresentedObject() : TVKItemKeys::name;
    int index = m_popUpButton->findData(key);
    if (index < 0) {
        // The pop-up holds canonical UUID strings and findData compares exactly, so a key written
        // in the other letter case is found only through its attribute.
        if (const auto *attribute = m_attributes->attributeWithUuidString(key)) {
            index = m_popUpButton->findData(attribute->uuidString);
        }
    }
    if (index < 0 && QLMUuid::isUuidString(key)) {
        // An attribute that is gone: the condition cannot be shown, and taking it for another
        // one would change what the list holds.
        m_showsUnknownAttribute = true;
        // m_selectedKey stays empty and no editor is made here, which is why comparisonItemFilter
        // yields null for this row.
        addAndSelectUnknownItem(m_popUpButton, u"Unknown Attribute"_s);
    } else {
        if (index < 0) {
            QLM_WARNING(u"Unrecognized lhs rep '"_s + key
                        + u"'. Should never occur. Using 'name'"_s);
            // The unrecognized filter is dropped for a new one on the name, so the editor, the key
            // and the pop-up agree.
            filter = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
            index = 0;
        }
        m_popUpButton->setCurrentIndex(index);
        m_selectedKey = m_popUpButton->itemData(index).toString();
        setProperRightBoxViewBasedOnSelectedPopUpButtonMenuItemUsingComparisonItemFilter(filter);
    }
    // Connected last, so that the selection made above does not run menuItemSelected and replace
    // the editor just loaded from the stored filter.
    connect(m_popUpButton, &QComboBox::currentIndexChanged, this,
            &TVKSmartListSheetComparisonViewController::menuItemSelected);
}

TVKSmartListSheetComparisonViewController::~TVKSmartListSheetComparisonViewController()
{
    // Both members are QPointers: if a parent has already destroyed the object, the pointer is
    // null and the delete does nothing.
    delete m_editor;
    delete m_view;
}

void TVKSmartListSheetComparisonViewController::fillPopUpButton()
{
    const QSignalBlocker blocker(m_popUpButton);
    const QStringList titles = {u"Name"_s, u"Date Added"_s, u"Date Modified"_s, u"Date Created"_s,
                                u"Type"_s, u"File Name"_s,  u"Path"_s,          u"Size"_s};
    for (qsizetype i = 0; i < titles.size(); ++i) {
        m_popUpButton->addItem(titles.at(i), builtInKeys().at(i));
        // This separator takes row 2, so later rows are one ahead of their place in builtInKeys():
        // the size is key 7 but row 8. Rows are therefore looked up by key, not computed.
        if (i == 1) {
            m_popUpButton->insertSeparator(m_popUpButton->count());
        }
    }
    // Leaves before the second separator, which would otherwise end the list with nothing below
    // it.
    if (m_attributes->attributes.isEmpty()) {
        return;
    }
    m_popUpButton->insertSeparator(m_popUpButton->count());
    const TVKAppLevelTypeHelper *types = TVKAppLevelTypeHelper::sharedInstance();
    for (const TVKSmartListSheetAttributes::Attribute &attribute : m_attributes->attributes) {
        m_popUpButton->addItem(attribute.name, attribute.uuidString);
        // Without its type's plug-in an attribute offers no comparison of its own; a stored one
        // still shows, read-only.
        if (!types || !types->typeIsAvailable(attribute.type)) {
            // The attribute was just appended, so it is the last row.
            setItemEnabled(m_popUpButton, m_popUpButton->count() - 1, false);
        }
    }
}

TVKSharedSmartListSheetComparisonRightViewController *
TVKSmartListSheetComparisonViewController::currentViewControllerOfRightBoxView() const
{
    return m_editor;
}

QWidget *TVKSmartListSheetComparisonViewController::keyView() const
{
    return m_editor ? m_editor->keyView() : nullptr;
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSmartListSheetComparisonViewController::comparisonItemFilter() const
{
    // A row can lack an editor without showing the placeholder, when attributeEditor returns null,
    // so both cases are tested.
    if (m_showsUnknownAttribute || !m_editor) {
        return nullptr;
    }
    QLM_ASSERT(!m_selectedKey.isEmpty(), u"lhs rep expected"_s);
    std::shared_ptr<TVKAbstractComparisonItemFilter> filter
        = m_editor->comparisonItemFilterUsingLeftHandSideRepresentedObject(m_selectedKey);
    QLM_ASSERT(filter, u"filter expected"_s);
    return filter;
}

bool TVKSmartListSheetComparisonViewController::readValuesWithError(QWidget **field,
                                                                    platform::Error *error) const
{
    // `field` and `error` are left untouched when there is no editor.
    return !m_editor || m_editor->readValuesWithError(field, error);
}

// Reads the new choice, clears a placeholder if one is shown, then swaps the editor and announces
// it. The same key returns early, which keeps what was typed in the present editor.
void TVKSmartListSheetComparisonViewController::menuItemSelected()
{
    const int index = m_popUpButton->currentIndex();
    QLM_ASSERT(index >= 0, u"menu item expected"_s);
    // Ordinary items have no tag here. selectedTag() would report them as kUnknownTag, and every
    // choice would be ignored, so the raw data is tested instead.
    if (m_popUpButton->itemData(index, kTagRole).toInt() == kUnknownTag
        && m_popUpButton->itemData(index, kTagRole).isValid()) {
        return;
    }
    // The key is copied before any row is removed, because removal changes the row numbers.
    const QString key = m_popUpButton->itemData(index).toString();
    if (!m_showsUnknownAttribute && key == m_selectedKey) {
        return;
    }
    if (m_showsUnknownAttribute) {
        removeUnknownItems(m_popUpButton);
        const QSignalBlocker blocker(m_popUpButton);
        // Removing the two placeholder rows moves the others up: "Date Modified" goes from row 5
        // to row 3. The key finds the new row, and the blocker keeps an index change from calling
        // this method again.
        m_popUpButton->setCurrentIndex(m_popUpButton->findData(key));
        m_showsUnknownAttribute = false;
    }
    m_selectedKey = key;
    // The null filter makes the new editor start from its defaults, as values for the former key
    // need not fit this one.
    setProperRightBoxViewBasedOnSelectedPopUpButtonMenuItemUsingComparisonItemFilter(nullptr);
    // Posted after the swap, so a receiver that asks for keyView() gets the new editor's.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSmartListSheetComparisonViewControllerRequestingKeyViewLoopRefreshNotification, this);
}

// Builds the editor for m_selectedKey, which must already be set, and hands it to setEditor.
// `filter` supplies the starting values; null, or a class that does not fit the key, means
// defaults.
void TVKSmartListSheetComparisonViewController::
    setProperRightBoxViewBasedOnSelectedPopUpButtonMenuItemUsingComparisonItemFilter(
        const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter)
{
    const QString &key = m_selectedKey;
    QLM_ASSERT(!key.isEmpty(), u"string rep expected"_s);
    TVKSharedSmartListSheetComparisonRightViewController *editor = nullptr;
    if (kStringKeys.contains(key)) {
        const auto *string = filterOfClass<TVKStringItemFilter>(filter, u"TVKStringItemFilter"_s);
        editor = new TVKSharedSmartListSheetStringComparisonRightViewController(
            string ? string->filterOperator() : 0, string ? string->rightHandSide() : QVariant(),
            m_rightBox);
    } else if (kDateKeys.contains(key)) {
        const auto *date
            = filterOfClass<TVKOrdinaryDateItemFilter>(filter, u"TVKOrdinaryDateItemFilter"_s);
        editor = new TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController(
            date ? date->filterOperator() : 0, date ? date->rightHandSide() : QVariant(),
            m_rightBox);
    } else if (key == TVKItemKeys::lastResolvedFileSize) {
        const auto *size = filterOfClass<TVKFileSizeItemFilter>(filter, u"TVKFileSizeItemFilter"_s);
        editor = new TVKSharedSmartListSheetFileSizeComparisonRightViewController(
            size ? size->filterOperator() : 0, size ? size->rightHandSide() : QVariant(),
            size ? size->sizeUnit() : 0, m_rightBox);
    } else if (key == TVKItemKeys::lastResolvedFileExtension) {
        TVKInnerLibraryTypesHelper *helper = m_innerLibraryViewController
            ? m_innerLibraryViewController->innerLibraryTypesHelper()
            : nullptr;
        // The type editor relies on the types info being cached before this row is built; nothing
        // here loads it.
        QLM_ASSERT(helper, u"helper expected"_s);
        const std::optional<TVKTypesSheetInfo> &info = helper->cachedTypesSheetInfo();
        QLM_ASSERT(info.has_value(), u"cached typesSheetInfo expected"_s);
        // In extensions mode both stay unset, which is distinct from a library whose group lists
        // are empty.
        std::optional<QStringList> uuids;
        std::optional<QStringList> names;
        if (!info->extensionsMode) {
            QLM_ASSERT(info->groupUuids.size() == info->groupNames.size(), u"count mismatch"_s);
            // Pairing keeps each UUID with its name through the sort. Groups (Video, U1) and
            // (Audio, U2), with Audio collating first, give names Audio, Video and UUIDs U2, U1.
            std::vector<std::pair<QString, QString>> groups; // name, UUID string
            for (qsizetype i = 0; i < info->groupUuids.size(); ++i) {
                groups.emplace_back(info->groupNames.at(i),
                                    QLMUuid::canonicalString(info->groupUuids.at(i)));
            }
            const platform::Collation collation;
            // Stable, so groups whose names compare equal keep the order they had in the info.
            std::stable_sort(groups.begin(), groups.end(), [&](const auto &a, const auto &b) {
                return collation.compare(a.first, b.first) < 0;
            });
            uuids.emplace();
            names.emplace();
            for (const auto &[name, uuid] : groups) {
                names->append(name);
                uuids->append(uuid);
            }
        }
        const auto *type = filterOfClass<TVKTypeItemFilter>(filter, u"TVKTypeItemFilter"_s);
        editor = new TVKSmartListSheetTypeComparisonRightViewController(
            type ? type->filterOperator() : 0, type ? type->rightHandSide() : QVariant(), uuids,
            names, m_rightBox);
    } else {
        // Any key that is not built in must be an attribute's UUID string, and the pop-up only
        // offers those found in m_attributes.
        const TVKSmartListSheetAttributes::Attribute *attribute
            = m_attributes->attributeWithUuidString(key);
        QLM_ASSERT(attribute, u"this should never occur. repString should always be supported."_s);
        editor = attributeEditor(*attribute, filter);
    }
    setEditor(editor);
}

// Tries the plug-in's own editor first and falls back to a read-only one that holds a filter. Null
// comes back when there is no filter to hold either.
TVKSharedSmartListSheetComparisonRightViewController *
TVKSmartListSheetComparisonViewController::attributeEditor(
    const TVKSmartListSheetAttributes::Attribute &attribute,
    const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter)
{
    const TVKAppLevelTypeHelper *types = TVKAppLevelTypeHelper::sharedInstance();
    if (!types || !types->typeIsAvailable(attribute.type)) {
        // Kept as it is; without a stored filter there is nothing to keep (the item cannot be
        // chosen).
        return filter ? new TVKSmartListSheetReadOnlyComparisonRightViewController(
                   TVKSmartListSheetReadOnlyComparisonRightViewController::copyOfFilter(filter),
                   m_rightBox)
                      : nullptr;
    }
    // A local copy of the pointer, so that a filter of the wrong class can be dropped here without
    // touching the caller's.
    std::shared_ptr<TVKAbstractComparisonItemFilter> ownFilter = filter;
    if (ownFilter
        && ownFilter->cookedClassName()
            != types->comparisonItemFilterClassForType(attribute.type)) {
        QLM_WARNING(u"Incorrect type item filter class. Should never happen. Using default."_s);
        ownFilter = nullptr;
    }
    // A type object that does not implement this interface casts to null and takes the read-only
    // path below.
    auto *facet = qobject_cast<TVKTamsel10TypeWidgetProtocol *>(
        types->typeDictionary().value(attribute.type));
    TVKSharedSmartListSheetComparisonRightViewController *editor = facet
        ? facet->comparisonRightViewControllerForComparisonItemFilter(ownFilter, m_rightBox)
        : nullptr;
    if (editor) {
        return editor;
    }
    // A stored filter that passed the class check is copied. With none, or one dropped above, the
    // type makes a new filter for this attribute, so the row still has something to yield.
    std::shared_ptr<TVKAbstractComparisonItemFilter> kept = ownFilter
        ? TVKSmartListSheetReadOnlyComparisonRightViewController::copyOfFilter(ownFilter)
        : types->newComparisonItemFilter(attribute.uuidString, attribute.type);
    return kept ? new TVKSmartListSheetReadOnlyComparisonRightViewController(kept, m_rightBox)
                : nullptr;
}

// Replaces the current editor; null leaves the row without one, and then comparisonItemFilter
// yields null and readValuesWithError true.
void TVKSmartListSheetComparisonViewController::setEditor(
    TVKSharedSmartListSheetComparisonRightViewController *editor)
{
    delete m_editor;
    m_editor = editor;
    if (!editor) {
        return;
    }
    // This object becomes the editor's parent, while its view goes into the layout of rightBox.
    editor->setParent(this);
    m_rightBox->layout()->addWidget(editor->view());
    // Qt does not show a widget by itself when it is added to a parent that is already visible, as
    // happens when the field is changed in an open sheet.
    editor->view()->show();
}
