/*
 * Edits one attribute as a name and a type, under a UUID that stays with the row for its life. The
 * constructor builds the controls, then fills the pop-up with type identifiers behind display
 * names; the owner afterwards puts stored values in through setName() and selectStoredType() and
 * reads them back with name(), type() and uuid(). Clicks and typing leave as notifications, so the
 * row needs no pointer to the sheet.
 */
#include "sheets/TVKAttributesSheetAttributeRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/Collation.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/widgets/PopUpButtonQLMSelectItem.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

const QString kTVKAttributesSheetAttributeRowViewControllerPlusButtonClickedNotification
    = u"kTVKAttributesSheetAttributeRowViewControllerPlusButtonClickedNotification"_s;
const QString kTVKAttributesSheetAttributeRowViewControllerMinusButtonClickedNotification
    = u"kTVKAttributesSheetAttributeRowViewControllerMinusButtonClickedNotification"_s;

namespace {

// One flag for the process, returned by reference so that the same function serves to read and to
// set it.
bool &noTypesForTesting()
{
    static bool noTypes = false;
    return noTypes;
}

} // namespace

TVKAttributesSheetAttributeRowViewController::TVKAttributesSheetAttributeRowViewController(
    const QColor &firstColor, const QColor &secondColor, const QUuid &uuid)
    : m_firstColor(firstColor)
    , m_secondColor(secondColor)
    , m_backgroundColor(firstColor)
    , m_uuid(uuid.isNull() ? QUuid::createUuid() : uuid)
{
    // The controls come first: fillPopUpButton() works on the pop-up that buildView() creates.
    buildView();
    fillPopUpButton();
}

TVKAttributesSheetAttributeRowViewController::~TVKAttributesSheetAttributeRowViewController()
{
    // A row view given to a rows container belongs to it; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKAttributesSheetAttributeRowViewController::buildView()
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"AttributesSheetAttributeRowView"_s, kRowHeight,
                                               &m_backgroundBox, &layout);
    m_textField = new QLineEdit(m_backgroundBox);
    m_textField->setObjectName(u"textField"_s);
    m_textField->setPlaceholderText(u"Name"_s);
    m_popUpButton = new QComboBox(m_backgroundBox);
    m_popUpButton->setObjectName(u"popUpButton"_s);
    m_popUpButton->setMinimumWidth(130);
    layout->addWidget(m_textField, 1);
    layout->addWidget(m_popUpButton);
    FolderAccessRowViews::addMinusAndPlusButtons(m_backgroundBox, layout,
                                                 u"Remove this attribute"_s, u"Add an attribute"_s,
                                                 &m_minusButton, &m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    connect(m_minusButton, &QLMRoundRectButton::clicked, this,
            [this] { minusButton(m_minusButton); });
    // Only the user's edits count as changes, as with the platform's text fields.
    connect(m_textField, &QLineEdit::textEdited, this, [this] {
        platform::NotificationCenter::defaultCenter()->post(
            platform::widgets::kControlTextDidChangeNotification, m_textField);
    });
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_backgroundColor);
}

void TVKAttributesSheetAttributeRowViewController::fillPopUpButton()
{
    m_popUpButton->clear();
    const TVKAppLevelTypeHelper *types = TVKAppLevelTypeHelper::sharedInstance();
    // Leaves the pop-up without items, so type() returns an empty string, which the sheet takes as
    // a reason to keep OK disabled for a new row.
    if (!types || noTypesForTesting() || types->allAvailableTypes().isEmpty()) {
        // Only for an empty pop-up: with a placeholder, the first item added is not selected.
        m_popUpButton->setPlaceholderText(u"No types available"_s);
        return;
    }
    std::vector<std::pair<QString, QString>> pairs; // display name, type identifier
    for (const QString &type : types->allAvailableTypes()) {
        pairs.emplace_back(types->displayNameForType(type), type);
    }
    // Descending: the original lists its types this way, and users know the order.
    const platform::Collation collation;
    // The comparison is reversed with > 0, so names A, B, C become C, B, A; types with equal
    // display names keep the order of allAvailableTypes().
    std::stable_sort(pairs.begin(), pairs.end(), [&collation](const auto &a, const auto &b) {
        return collation.compare(a.first, b.first) > 0;
    });
    // The first item added to an empty pop-up becomes the current one, so a new row starts with
    // the type whose name sorts last.
    for (const auto &[displayName, type] : pairs) {
        m_popUpButton->addItem(displayName, type);
    }
}

QString TVKAttributesSheetAttributeRowViewController::name() const
{
    return m_textField->text();
}

// setText() does not emit textEdited, so a name set here posts no change notification; a caller
// that needs OK brought up to date does it itself.
void TVKAttributesSheetAttributeRowViewController::setName(const QString &name)
{
    m_textField->setText(name);
}

QString TVKAttributesSheetAttributeRowViewController::type() const
{
    // Without a current item currentData() is an invalid variant, and its string is empty.
    return m_popUpButton->currentData().toString();
}

void TVKAttributesSheetAttributeRowViewController::selectStoredType(const QString &type)
{
    if (const std::optional<int> index
        = PopUpButtonQLMSelectItem::itemWithRepresentedObject(m_popUpButton, type)) {
        m_popUpButton->setCurrentIndex(*index);
        return;
    }
    // The type's plug-in is not loaded: the row keeps the identifier, so that OK writes it back.
    m_popUpButton->addItem(u"Unknown"_s, type);
    // Adding to a filled pop-up leaves the selection where it was, so the new item is selected
    // explicitly: with three types it is item 3, count() 4 minus 1.
    m_popUpButton->setCurrentIndex(m_popUpButton->count() - 1);
}

void TVKAttributesSheetAttributeRowViewController::setBackground(quint64 background)
{
    // m_backgroundColor is passed by address so that backgroundColor() can report the colour
    // chosen.
    FolderAccessRowViews::setAlternatingBackground(m_backgroundBox, background, m_firstColor,
                                                   m_secondColor, &m_backgroundColor);
}

void TVKAttributesSheetAttributeRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKAttributesSheetAttributeRowViewControllerPlusButtonClickedNotification, this);
}

void TVKAttributesSheetAttributeRowViewController::minusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKAttributesSheetAttributeRowViewControllerMinusButtonClickedNotification, this);
}

void TVKAttributesSheetAttributeRowViewController::setNoTypesForTesting(bool noTypes)
{
    // Rows that exist already keep their items: the flag is read when a pop-up is filled.
    noTypesForTesting() = noTypes;
}
