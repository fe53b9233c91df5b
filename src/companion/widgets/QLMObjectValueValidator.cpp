/*
 * Runs the field's parse function on the text at each check: any value, nil included, is
 * Acceptable, none is Intermediate.
 */
#include "companion/widgets/QLMObjectValueValidator.h"

QLMObjectValueValidator::QLMObjectValueValidator(Parse parse, QObject *parent)
    : QValidator(parent), m_parse(std::move(parse))
{
}

QLMObjectValueValidator::~QLMObjectValueValidator() = default;

QValidator::State QLMObjectValueValidator::validate(QString &input, int &) const
{
    return m_parse(input).has_value() ? Acceptable : Intermediate;
}
