/*
 * Builds and runs the view of one type group: a name field, an extensions field and two buttons on
 * a coloured box. The row takes no decisions itself. Clicks are posted with the row as the object
 * and typing with the edited field as the object, and the sheet that holds the row reacts. The
 * sheet also fills in the texts, the UUID and the background.
 */
#include "sheets/TVKTypesSheetRowViewController.h"

#include "companion/widgets/QLMTokenTextField.h"
#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

const QString kTVKTypesSheetRowViewControllerPlusButtonClickedNotification
    = u"kTVKTypesSheetRowViewControllerPlusButtonClickedNotification"_s;
const QString kTVKTypesSheetRowViewControllerMinusButtonClickedNotification
    = u"kTVKTypesSheetRowViewControllerMinusButtonClickedNotification"_s;

// The initialisers depend on the order in which the members are declared: m_backgroundColor copies
// m_firstColor, and buildView() then paints the box with it.
TVKTypesSheetRowViewController::TVKTypesSheetRowViewController()
    : m_firstColor(Qt::white)
    , m_secondColor(QColor::fromRgbF(237 / 255.0, 243 / 255.0, 254 / 255.0, 1.0))
    , m_backgroundColor(m_firstColor)
    , m_uuid(QUuid::createUuid())
{
    buildView();
}

TVKTypesSheetRowViewController::~TVKTypesSheetRowViewController()
{
    // A row view given to a rows container belongs to it; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        // The pointer to the view is guarded, so a view already deleted by its container reads as
        // null here and is not deleted twice.
        delete m_view;
    }
}

void TVKTypesSheetRowViewController::buildView()
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"TypesSheetRowView"_s, kRowHeight, &m_backgroundBox,
                                               &layout);
    m_groupNameTextField = new QLineEdit(m_backgroundBox);
    m_groupNameTextField->setObjectName(u"groupNameTextField"_s);
    m_groupNameTextField->setPlaceholderText(u"Group name"_s);
    m_groupNameTextField->setFixedWidth(150);
    m_tokenTextField = new QLMTokenTextField(m_backgroundBox);
    m_tokenTextField->setObjectName(u"tokenTextField"_s);
    m_tokenTextField->setPlaceholderText(u"Extensions, separated by commas"_s);
    layout->addWidget(m_groupNameTextField);
    // The name field has a fixed width of 150, so this stretch gives the extensions field the
    // spare width.
    layout->addWidget(m_tokenTextField, 1);
    FolderAccessRowViews::addMinusAndPlusButtons(m_backgroundBox, layout,
                                                 u"Remove this type group"_s, u"Add a type group"_s,
                                                 &m_minusButton, &m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    connect(m_minusButton, &QLMRoundRectButton::clicked, this,
            [this] { minusButton(m_minusButton); });
    for (QLineEdit *field : {m_groupNameTextField, static_cast<QLineEdit *>(m_tokenTextField)}) {
        // textEdited is emitted for typing but not for setText(), so filling a row from code posts
        // nothing. The field is the posted object because observers find the sheet concerned
        // through it.
        connect(field, &QLineEdit::textEdited, field, [field] {
            platform::NotificationCenter::defaultCenter()->post(
                platform::widgets::kControlTextDidChangeNotification, field);
        });
    }
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_backgroundColor);
}

QString TVKTypesSheetRowViewController::groupName() const
{
    return m_groupNameTextField->text();
}

void TVKTypesSheetRowViewController::setBackground(quint64 background)
{
    // The colour used is also written to m_backgroundColor, so backgroundColor() agrees with what
    // the box shows.
    FolderAccessRowViews::setAlternatingBackground(m_backgroundBox, background, m_firstColor,
                                                   m_secondColor, &m_backgroundColor);
}

void TVKTypesSheetRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKTypesSheetRowViewControllerPlusButtonClickedNotification, this);
}

void TVKTypesSheetRowViewController::minusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKTypesSheetRowViewControllerMinusButtonClickedNotification, this);
}
