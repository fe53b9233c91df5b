/*
 * Turns typed text or a day picked in a popup calendar into a day, held as 00:00 UTC, and shows it
 * in the locale's short format. The default constructor gives the base text field a formatting and
 * a parsing function; the calendar asks the base for its value when it opens and sets it when a
 * day is chosen. Display and the first parsing attempt share one format, so that a shown day reads
 * back. The popup is built at first use and then reused.
 */
#include "companion/widgets/QLMDateTextField.h"

#include "companion/SharedNotificationNames.h"
#include "companion/TVKPureGMTDateItemFilter.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The locale's short date format with the year written in full: a two-digit year would not read
// back as the same day.
QString shortFormatWithFullYear(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The test prevents doubling: replacing in "dd/MM/yyyy" would give eight y's, while "M/d/yy"
    // rightly becomes "M/d/yyyy".
    if (!format.contains(u"yyyy"_s)) {
        format.replace(u"yy"_s, u"yyyy"_s);
    }
    return format;
}

bool inRange(const QDate &day)
{
    // QDate accepts years far beyond four digits, so validity alone would not keep the day in
    // range.
    return day.isValid() && day >= QDate(-9999, 1, 1) && day <= QDate(9999, 12, 31);
}

QString formatPureGmtDate(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QDateTime) {
        return {};
    }
    // Pure GMT dates are their day in UTC everywhere.
    return QLMDateTextField::stringFromDay(value.toDateTime().toUTC().date(), QLocale());
}

std::optional<QVariant> parsePureGmtDate(const QString &string)
{
    // Three results stay apart: nothing refuses the text, an invalid day stands for an empty field
    // and gives an invalid variant as an accepted value, and a valid day gives its pure GMT date.
    const std::optional<QDate> day = QLMDateTextField::dayFromString(string, QLocale());
    if (!day) {
        return std::nullopt;
    }
    if (!day->isValid()) {
        return QVariant();
    }
    return TVKPureGMTDateItemFilter::pureGmtDateFromDay(*day);
}

// A small calendar page for the field's button.
QIcon calendarIcon(const QPalette &palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette.color(QPalette::Text);
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.5, 3.5, 11, 10), 1.5, 1.5);
    painter.fillRect(QRectF(2.5, 3.5, 11, 3), ink);
    // The dots start at x 4.5, 7.3 and 10.1 and at y 8 and 10.5; the last ends at (11.6, 12),
    // inside the page edge at 13.5.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.fillRect(QRectF(4.5 + 2.8 * column, 8 + 2.5 * row, 1.5, 1.5), ink);
        }
    }
    return QIcon(pixmap);
}

} // namespace

QLMDateTextField::QLMDateTextField(QWidget *parent)
    : QLMDateTextField(formatPureGmtDate, parsePureGmtDate, parent)
{
}

QLMDateTextField::QLMDateTextField(Format format, Parse parse, QWidget *parent)
    : QLMObjectValueTextField(std::move(format), std::move(parse), parent)
{
    setRefusalMessage(refusalMessage(QLocale()));
    setPlaceholderText(stringFromDay(QDate(2024, 12, 31), QLocale()));
    QAction *button = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    button->setObjectName(u"calendarButton"_s);
    button->setToolTip(u"Show Calendar"_s);
    connect(button, &QAction::triggered, this, [this] {
        if (isCalendarShown()) {
            hideCalendar();
        } else {
            showCalendar();
        }
    });
    // The handler captures a QPointer rather than this, so a call after the field is gone finds
    // null.
    const QPointer<QLMDateTextField> self(this);
    m_positionUpdateToken = platform::NotificationCenter::defaultCenter()->addObserver(
        kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification, nullptr,
        platform::NotificationQueue::Main, [self](const platform::Notification &) {
            if (self && self->isCalendarShown()) {
                self->updateAttachedWindowPosition();
            }
        });
}

QLMDateTextField::~QLMDateTextField()
{
    // The frame leaves its parent's child list as it is deleted, so QObject does not delete it
    // again later. Without a popup this deletes null, which does nothing.
    delete m_attachedWindow;
}

void QLMDateTextField::makeAttachedWindow()
{
    if (m_attachedWindow) {
        return;
    }
    // Qt::Popup makes this a window of its own despite its parent: it is placed in screen
    // coordinates and closes on a click outside.
    m_attachedWindow = new QFrame(this, Qt::Popup);
    m_attachedWindow->setObjectName(u"attachedWindow"_s);
    m_attachedWindow->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(m_attachedWindow);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_attachedWindow);
    m_calendar->setObjectName(u"calendar"_s);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    // The calendar reports a mouse click through clicked and the Enter key through activated, so
    // both are connected.
    connect(m_calendar, &QCalendarWidget::clicked, this, &QLMDateTextField::dayChosen);
    connect(m_calendar, &QCalendarWidget::activated, this, &QLMDateTextField::dayChosen);
}

bool QLMDateTextField::isCalendarShown() const
{
    // Visibility is asked of the window, not kept in a flag, because a popup can also close
    // without hideCalendar.
    return m_attachedWindow && m_attachedWindow->isVisible();
}

void QLMDateTextField::showCalendar()
{
    makeAttachedWindow();
    QVariant value;
    // Success alone is not enough, since empty text is accepted as an invalid variant. Without a
    // day the calendar opens at today.
    if (objectValue(&value, nullptr) && value.isValid()) {
        // The day is read in UTC, as dayChosen stores it; in local time at UTC-5, 00:00 UTC on 6
        // March would select the 5th.
        m_calendar->setSelectedDate(value.toDateTime().toUTC().date());
    } else {
        m_calendar->setSelectedDate(QDate::currentDate());
    }
    // Placed before it is shown, so that it does not appear elsewhere first.
    updateAttachedWindowPosition();
    m_attachedWindow->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void QLMDateTextField::hideCalendar()
{
    if (m_attachedWindow) {
        m_attachedWindow->hide();
    }
}

void QLMDateTextField::updateAttachedWindowPosition()
{
    if (!m_attachedWindow) {
        return;
    }
    m_attachedWindow->adjustSize();
    m_attachedWindow->move(mapToGlobal(QPoint(0, height())));
}

void QLMDateTextField::dayChosen(const QDate &day)
{
    // Both the field's own conversions and a plug-in's take days as pure GMT dates.
    setObjectValue(TVKPureGMTDateItemFilter::pureGmtDateFromDay(day));
    hideCalendar();
    setFocus(Qt::PopupFocusReason);
}

QString QLMDateTextField::stringFromDay(const QDate &day, const QLocale &locale)
{
    if (!day.isValid()) {
        return {};
    }
    return locale.toString(day, shortFormatWithFullYear(locale));
}

QString QLMDateTextField::refusalMessage(const QLocale &locale)
{
    // A day past the 12th, so that the example tells the day from the month.
    const QString example = stringFromDay(QDate(2024, 12, 31), locale);
    // The order of the parts, as the format gives them: quoted text is none of them.
    const QString format = shortFormatWithFullYear(locale);
    QStringList order;
    bool quoted = false;
    // "dd/MM/yyyy" gives day, month, year, as repeated letters add nothing. In "d 'de' MMMM" the
    // quotes keep the d of "de" from being read as a day; a doubled quote toggles twice and
    // changes nothing.
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        const QString part = quoted ? QString()
            : c == u'd'             ? u"day"_s
            : c == u'M'             ? u"month"_s
            : c == u'y'             ? u"year"_s
                                    : QString();
        if (!part.isEmpty() && !order.contains(part)) {
            order.append(part);
        }
    }
    // With the format "M/d/yyyy" the example reads "12/31/2024 (month, day, year)". The order is
    // added only when all three parts were found, and %1 is left unfilled here.
    return u"\u201c%1\u201d is not a date. Type it like "_s + example
        + (order.size() == 3 ? u" ("_s + order.join(u", "_s) + u')' : QString()) + u'.';
}

std::optional<QDate> QLMDateTextField::dayFromString(const QString &string, const QLocale &locale)
{
    const QString trimmed = string.trimmed();
    if (trimmed.isEmpty()) {
        return QDate();
    }
    // The first attempt that gives a valid day wins. The locale's own short format leads, so it
    // decides whether "03/04/2024" is in March or April; the long format and ISO text such as
    // "2024-12-31" follow.
    QDate day = locale.toDate(trimmed, shortFormatWithFullYear(locale));
    if (!day.isValid()) {
        day = locale.toDate(trimmed, QLocale::LongFormat);
    }
    if (!day.isValid()) {
        day = QDate::fromString(trimmed, Qt::ISODate);
    }
    // Also catches a day that is still invalid after all three attempts.
    if (!inRange(day)) {
        return std::nullopt;
    }
    return day;
}
