#include "companion/widgets/QLMObjectValueTextField.h"

#include <QValidator>

namespace {

// Tells Qt which texts give a value: the others stay "intermediate", so hasAcceptableInput()
// is false while they are shown.
class ObjectValueValidator final : public QValidator
{
public:
    ObjectValueValidator(QLMObjectValueTextField::Parse parse, QObject *parent)
        : QValidator(parent), m_parse(std::move(parse))
    {
    }

    State validate(QString &input, int &) const override
    {
        return m_parse(input).has_value() ? Acceptable : Intermediate;
    }

private:
    QLMObjectValueTextField::Parse m_parse;
};

} // namespace

QLMObjectValueTextField::QLMObjectValueTextField(Format format, Parse parse, QWidget *parent)
    : QLineEdit(parent), m_format(std::move(format)), m_parse(std::move(parse))
{
    setValidator(new ObjectValueValidator(m_parse, this));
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
}
