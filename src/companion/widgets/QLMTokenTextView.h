#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// A multi-line area of tokens, such as the allowed file extensions: tokens separated by commas
// or line breaks, read with the token field's rules (trimmed, empty ones dropped).
class QLMTokenTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QLMTokenTextView(QWidget *parent = nullptr);

    // The tokens of the text, in order, duplicates kept.
    QStringList tokens() const;
    // Appends `tokens` after the ones already there (trimmed, empty ones dropped).
    void insertTokens(const QStringList &tokens);
    // Replaces the text; an empty string clears the tokens.
    void setString(const QString &string);
};
