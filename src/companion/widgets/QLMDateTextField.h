#pragma once

#include "companion/widgets/QLMObjectValueTextField.h"
#include "platform/NotificationCenter.h"

#include <QDate>
#include <QPointer>

#include <optional>

class QCalendarWidget;
class QFrame;

// A text field for one day, with a calendar that opens below it in a window of its own (a
// Qt::Popup, so a click elsewhere or Escape closes it). Its value is the day's pure GMT date
// (00:00:00 UTC of the day, a QDateTime in UTC), nil when the text is empty.
//
// The text is the date cells' form: the locale's short date with a four-digit year, and the
// locale's long form and ISO yyyy-MM-dd read as well; days of the years -9999 to 9999, the range
// that property lists hold. A maker with conversions of its own (a type plug-in) hands them in.
//
// The calendar follows its field when the program posts
// kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification after moving
// views (the field's window may be a sheet that grows). Main thread only.
class QLMDateTextField final : public QLMObjectValueTextField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMDateTextField)

public:
    explicit QLMDateTextField(QWidget *parent = nullptr);
    QLMDateTextField(Format format, Parse parse, QWidget *parent = nullptr);
    ~QLMDateTextField() override;

    // The attached window: null until first shown.
    QFrame *attachedWindow() const { return m_attachedWindow; }
    bool isCalendarShown() const;
    void showCalendar();
    void hideCalendar();
    // Puts the attached window right below the field, where the field is now.
    void updateAttachedWindowPosition();

    // The cells' form of `day` in `locale` (empty for an invalid day).
    static QString stringFromDay(const QDate &day, const QLocale &locale);
    // The day `string` gives in `locale`: an invalid QDate for a blank text, nothing for a text
    // that names no day of the range.
    static std::optional<QDate> dayFromString(const QString &string, const QLocale &locale);
    // The refusal of a text that names no day, "%1" standing for the text, with the form the
    // field takes in `locale`: "“%1” is not a date. Type it like 12/31/2024 (month, day, year)."
    static QString refusalMessage(const QLocale &locale);

private:
    void makeAttachedWindow();
    void dayChosen(const QDate &day);

    QPointer<QFrame> m_attachedWindow;
    QCalendarWidget *m_calendar = nullptr;
    platform::NotificationToken m_positionUpdateToken;
};
