#include "views/list/TVKBottomBarCountLabel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

// A decimal with the locale's grouping separators. The C locale leaves them out unless told
// otherwise; a count of 12345 items should read as a number a person writes.
QString decimal(quint64 number, QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

} // namespace

TVKBottomBarCountLabel::TVKBottomBarCountLabel(QWidget *parent) : QLabel(parent)
{
    // The raised look of a bottom-bar text: a light copy one pixel below, without blur, so the
    // text seems pressed into the bar.
    auto *raised = new QGraphicsDropShadowEffect(this);
    raised->setBlurRadius(0);
    raised->setOffset(0, 1);
    QColor light = palette().color(QPalette::Light);
    light.setAlpha(150);
    raised->setColor(light);
    setGraphicsEffect(raised);
    setText(QString());
}

TVKBottomBarCountLabel::~TVKBottomBarCountLabel() = default;

QString TVKBottomBarCountLabel::textForCounts(quint64 totalCount, quint64 selectionCount,
                                              const QLocale &locale)
{
    if (totalCount == 1) {
        return u"1 item"_s;
    }
    if (totalCount == 0) {
        return QString();
    }
    if (selectionCount > 1) {
        return u"%1 of %2 items"_s.arg(decimal(selectionCount, locale),
                                       decimal(totalCount, locale));
    }
    return u"%1 items"_s.arg(decimal(totalCount, locale));
}

void TVKBottomBarCountLabel::setTotalCount(quint64 totalCount, quint64 selectionCount)
{
    m_hasCounts = true;
    m_totalCount = totalCount;
    m_selectionCount = selectionCount;
    setText(textForCounts(totalCount, selectionCount, locale()));
}

void TVKBottomBarCountLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The numbers follow a change of the label's locale.
    if (event->type() == QEvent::LocaleChange && m_hasCounts) {
        setText(textForCounts(m_totalCount, m_selectionCount, locale()));
    }
}
