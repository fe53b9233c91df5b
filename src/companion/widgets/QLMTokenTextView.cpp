/*
 * Keeps no token list of its own: the text is the only state and is split afresh at each read.
 */
#include "companion/widgets/QLMTokenTextView.h"

#include "companion/widgets/QLMTokenTextField.h"

QLMTokenTextView::QLMTokenTextView(QWidget *parent) : QPlainTextEdit(parent) { }

QStringList QLMTokenTextView::tokens() const
{
    return QLMTokenTextField::tokensFromString(toPlainText());
}

void QLMTokenTextView::insertTokens(const QStringList &tokens)
{
    const QString added = QLMTokenTextField::stringFromTokens(tokens);
    if (added.isEmpty()) {
        return;
    }
    // The whole text is rebuilt, so line breaks turn into commas: "a\nb" with "c" added shows "a,
    // b, c".
    const QStringList existing = this->tokens();
    setPlainText(
        existing.isEmpty() ? added : QLMTokenTextField::stringFromTokens(existing) + u", " + added);
}

void QLMTokenTextView::setString(const QString &string)
{
    setPlainText(string);
}
