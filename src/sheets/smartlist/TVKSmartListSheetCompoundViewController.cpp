/*
 * Lays out one line of a group's heading: "Match", a pop-up, and "of the following conditions".
 * The chosen mode is held nowhere but in the pop-up: the constructor selects an item by its tag,
 * and mode() reads the tag of the selected item back.
 */
#include "sheets/smartlist/TVKSmartListSheetCompoundViewController.h"

#include "companion/TVKItemFilterConstants.h"
#include "platform/Log.h"
#include "sheets/smartlist/SmartListSheetPopUps.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

TVKSmartListSheetCompoundViewController::TVKSmartListSheetCompoundViewController(quint64 mode)
    : m_view(new QWidget)
{
    m_view->setObjectName(u"SmartListSheetCompoundView"_s);
    auto *layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(u"Match"_s, m_view);
    m_popUpButton = new QComboBox(m_view);
    m_popUpButton->setObjectName(u"popUpButton"_s);
    // In the order of TVKItemFilterConstants::CompoundMode.
    const QStringList titles = {u"all"_s, u"any"_s, u"none"_s};
    // The tag equals the position in `titles`, so the order of that list decides which mode each
    // title stands for.
    for (int tag = 0; tag < titles.size(); ++tag) {
        m_popUpButton->addItem(titles.at(tag));
        m_popUpButton->setItemData(tag, tag, SmartListSheetPopUps::kTagRole);
    }
    auto *trailer = new QLabel(u"of the following conditions"_s, m_view);
    layout->addWidget(label);
    layout->addWidget(m_popUpButton);
    layout->addWidget(trailer);
    layout->addStretch(1);
    // The check comes before the cast to int and the tag lookup: a mode of 7 is logged, becomes 0
    // and selects "all".
    if (mode >= TVKItemFilterConstants::kCompoundModeCount) {
        QLM_WARNING(u"Invalid mode "_s + QString::number(mode) + u". Using 'all'."_s);
        mode = 0;
    }
    m_popUpButton->setCurrentIndex(SmartListSheetPopUps::indexOfTag(m_popUpButton, int(mode)));
}

TVKSmartListSheetCompoundViewController::~TVKSmartListSheetCompoundViewController()
{
    // m_view is a guarded pointer: if a parent widget has already destroyed the view it is null,
    // and the delete does nothing.
    delete m_view;
}

quint64 TVKSmartListSheetCompoundViewController::mode() const
{
    const int tag = SmartListSheetPopUps::selectedTag(m_popUpButton);
    QLM_ASSERT(tag >= 0 && quint64(tag) < TVKItemFilterConstants::kCompoundModeCount,
               u"invalid tag"_s);
    return quint64(tag);
}
