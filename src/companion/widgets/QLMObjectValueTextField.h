#pragma once

#include <QLineEdit>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform {
struct Error;
}

// A one-line text field that edits one value of a type, as the type plug-ins hand it to the
// attributes inspector and the smart-list sheet's comparison editors use it. The value is the Qt
// property `objectValue` (an invalid QVariant for nil): setting it shows the value's text, reading
// it gives the value of the text now shown. The two conversions come from the field's maker;
// `parse` answers nil for an empty text and nothing (std::nullopt) for a text that gives no value
// of the type. Such a text is not acceptable input (hasAcceptableInput() is false, through the
// field's validator), and objectValue() then answers the last value that was set, so that a
// half-typed number never reads as nil and erases values. Where a text that gives no value must
// be refused instead (OK of a sheet), objectValue(value, error) tells it apart.
//
// Main thread only.
class QLMObjectValueTextField : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMObjectValueTextField)
    Q_PROPERTY(QVariant objectValue READ objectValue WRITE setObjectValue)

public:
    using Format = std::function<QString(const QVariant &objectValue)>;
    using Parse = std::function<std::optional<QVariant>(const QString &string)>;

    QLMObjectValueTextField(Format format, Parse parse, QWidget *parent = nullptr);
    ~QLMObjectValueTextField() override;

    QVariant objectValue() const;
    void setObjectValue(const QVariant &objectValue);

    // objectValue:takingIntoAccountFieldEditorWithError: — the value of the text shown now,
    // unfinished editing included: nil for an empty text. A text that gives no value answers
    // false, leaves `objectValue` alone and says so in `error` (its message names the text, for
    // an alert). Either pointer may be null.
    bool objectValue(QVariant *objectValue, platform::Error *error) const;

    // The message of objectValue(value, error)'s refusal; "%1" stands for the text (trimmed).
    // "“%1” is not a valid value." unless set.
    void setRefusalMessage(const QString &message) { m_refusalMessage = message; }
    QString refusalMessage() const { return m_refusalMessage; }

    // The number cells' conversions, in `locale`: the fewest digits that read back as the same
    // double, never in exponent form; blank reads as nil, and a text that is no finite number in
    // the locale's own writing (its decimal and group separators in their places) as no value.
    static QString stringFromNumber(const QVariant &number, const QLocale &locale);
    static std::optional<QVariant> numberFromString(const QString &string, const QLocale &locale);

private:
    Format m_format;
    Parse m_parse;
    QVariant m_objectValue;
    QString m_refusalMessage;
};
