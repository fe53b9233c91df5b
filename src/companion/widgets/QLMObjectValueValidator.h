#pragma once

#include <QValidator>
#include <QVariant>

#include <functional>
#include <optional>

// Accepts the texts that `parse` turns into a value. Any other text may still become one while
// the user types, so it is intermediate, never invalid (which would block the keystroke); a
// field showing it has no acceptable input.
class QLMObjectValueValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMObjectValueValidator)

public:
    using Parse = std::function<std::optional<QVariant>(const QString &string)>;

    QLMObjectValueValidator(Parse parse, QObject *parent);
    ~QLMObjectValueValidator() override;

    State validate(QString &input, int &position) const override;

private:
    Parse m_parse;
};
