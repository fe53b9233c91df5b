#include "companion/widgets/QLMObjectValueTextField.h"

#include "companion/widgets/QLMObjectValueValidator.h"
#include "platform/Error.h"

#include <cmath>

using namespace Qt::StringLiterals;

QLMObjectValueTextField::QLMObjectValueTextField(Format format, Parse parse, QWidget *parent)
    : QLineEdit(parent)
    , m_format(std::move(format))
    , m_parse(std::move(parse))
    , m_refusalMessage(u"\u201c%1\u201d is not a valid value."_s)
{
    setValidator(new QLMObjectValueValidator(m_parse, this));
}

QLMObjectValueTextField::~QLMObjectValueTextField() = default;

QVariant QLMObjectValueTextField::objectValue() const
{
    const std::optional<QVariant> parsed = m_parse(text());
    return parsed ? *parsed : m_objectValue;
}

void QLMObjectValueTextField::setObjectValue(const QVariant &objectValue)
{
    m_objectValue = objectValue;
    setText(objectValue.isValid() ? m_format(objectValue) : QString());
    // setText leaves the cursor at the end, and a value longer than the field would show only its
    // last words: a value is read from its start.
    setCursorPosition(0);
}

bool QLMObjectValueTextField::objectValue(QVariant *objectValue, platform::Error *error) const
{
    const std::optional<QVariant> parsed = m_parse(text());
    if (!parsed) {
        platform::setError(
            error,
            {platform::ErrorDomain::Platform, 0, m_refusalMessage.arg(text().trimmed()), {}});
        return false;
    }
    if (objectValue) {
        *objectValue = *parsed;
    }
    return true;
}

QString QLMObjectValueTextField::stringFromNumber(const QVariant &number, const QLocale &locale)
{
    const double value = number.toDouble();
    if (!number.isValid() || !std::isfinite(value)) {
        return {};
    }
    // 'g' would write a million as 1E+06, which nobody types.
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<QVariant> QLMObjectValueTextField::numberFromString(const QString &string,
                                                                  const QLocale &locale)
{
    const QString trimmed = string.trimmed();
    if (trimmed.isEmpty()) {
        return QVariant();
    }
    bool ok = false;
    const double number = locale.toDouble(trimmed, &ok);
    // "inf" and "nan" read as numbers but are none a value can be.
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return QVariant(number);
}
