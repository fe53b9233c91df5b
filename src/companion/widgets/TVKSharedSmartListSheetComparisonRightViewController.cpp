/*
 * Holds what the comparison editors share: an empty row view with a horizontal layout that
 * subclass constructors fill from left to right, and pop-ups whose item data is a number. A
 * subclass makes a pop-up with makeTaggedPopUpButton, sets it through selectTag and reads it
 * through selectedTag when a filter is built. propertyListString stands apart from the widgets and
 * filters typed text.
 */
#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"

#include "companion/SharedNotificationNames.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStringList>
#include <QWidget>

using namespace Qt::StringLiterals;

TVKSharedSmartListSheetComparisonRightViewController::
    TVKSharedSmartListSheetComparisonRightViewController(QWidget *parent)
    : QObject(parent), m_view(new QWidget(parent))
{
    m_view->setObjectName(u"comparisonRightView"_s);
    m_layout = new QHBoxLayout(m_view);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
}

TVKSharedSmartListSheetComparisonRightViewController::
    ~TVKSharedSmartListSheetComparisonRightViewController()
{
    // The row may have moved the view under another parent, which can destroy it first; the
    // QPointer is then null and the delete does nothing.
    delete m_view;
}

bool TVKSharedSmartListSheetComparisonRightViewController::readValuesWithError(
    QWidget **field, platform::Error *error) const
{
    Q_UNUSED(field);
    Q_UNUSED(error);
    return true;
}

QString
TVKSharedSmartListSheetComparisonRightViewController::propertyListString(const QString &typed)
{
    QString kept;
    kept.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // A surrogate pair is tested as one character, since each half alone counts as unpaired.
        // An emoji at index 1 gives length 2, and i moves to 2 so that the loop goes on at 3.
        const qsizetype length
            = typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()
            ? 2
            : 1;
        const QString character = typed.mid(i, length);
        i += length - 1;
        // One rule for what a property list can carry: the writer's own.
        if (platform::PropertyList::isPropertyList(character)) {
            kept += character;
        }
    }
    return kept;
}

void TVKSharedSmartListSheetComparisonRightViewController::postKeyViewLoopRefresh()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSharedSmartListSheetComparisonRightViewControllerRequestingKeyViewLoopRefreshNotification,
        this);
}

QComboBox *TVKSharedSmartListSheetComparisonRightViewController::makeTaggedPopUpButton(
    const QStringList &titles, const QString &objectName, QWidget *parent)
{
    auto *popUpButton = new QComboBox(parent);
    popUpButton->setObjectName(objectName);
    for (qsizetype tag = 0; tag < titles.size(); ++tag) {
        // The tag is the title's position, stored as quint64 like the value selectTag searches
        // for, so reordering the titles changes what a given tag selects.
        popUpButton->addItem(titles.at(tag), quint64(tag));
    }
    return popUpButton;
}

void TVKSharedSmartListSheetComparisonRightViewController::selectTag(QComboBox *popUpButton,
                                                                     quint64 tag)
{
    const int index = popUpButton->findData(tag);
    if (index < 0) {
        QLM_WARNING(u"Operator "_s + QString::number(tag)
                    + u" is not one of this editor's. Using the first."_s);
        popUpButton->setCurrentIndex(0);
        return;
    }
    popUpButton->setCurrentIndex(index);
}

quint64
TVKSharedSmartListSheetComparisonRightViewController::selectedTag(const QComboBox *popUpButton)
{
    return popUpButton->currentIndex() < 0 ? 0 : popUpButton->currentData().toULongLong();
}
