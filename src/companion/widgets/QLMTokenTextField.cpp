#include "companion/widgets/QLMTokenTextField.h"

#include <QRegularExpression>

QLMTokenTextField::QLMTokenTextField(QWidget *parent) : QLineEdit(parent) { }

QStringList QLMTokenTextField::objectValue() const
{
    return tokensFromString(text());
}

void QLMTokenTextField::setObjectValue(const QStringList &tokens)
{
    setText(stringFromTokens(tokens));
}

QStringList QLMTokenTextField::tokensFromString(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n\\x{2028}\\x{2029}]"));
    QStringList tokens;
    const QStringList pieces = text.split(separators);
    for (const QString &piece : pieces) {
        const QString token = piece.trimmed();
        if (!token.isEmpty()) {
            tokens.append(token);
        }
    }
    return tokens;
}

QString QLMTokenTextField::stringFromTokens(const QStringList &tokens)
{
    QStringList shown;
    shown.reserve(tokens.size());
    for (const QString &token : tokens) {
        // A token never holds a separator: one given with a comma or line break in it shows as
        // the tokens it would read back as.
        shown.append(tokensFromString(token));
    }
    return shown.join(QStringLiteral(", "));
}
