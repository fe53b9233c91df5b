#pragma once

#include <QLineEdit>
#include <QStringList>

// A one-line field of tokens, such as a type group's file extensions: the user types them
// separated by commas (or pastes them one per line); the field's value is the list of tokens.
// A token is the text between two separators, trimmed; empty tokens are dropped, so a blank
// entry or a trailing comma never becomes a value.
class QLMTokenTextField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QStringList objectValue READ objectValue WRITE setObjectValue)

public:
    explicit QLMTokenTextField(QWidget *parent = nullptr);

    // The tokens of the field's text, in the order typed; duplicates are kept (the sheets that
    // use the field decide what a duplicate means).
    QStringList objectValue() const;
    // Shows `tokens` (each trimmed, empty ones dropped) separated by ", ".
    void setObjectValue(const QStringList &tokens);

    // The tokens of `text`: the pieces between commas and line breaks, trimmed, empty ones
    // dropped. The one tokenizer of both token controls.
    static QStringList tokensFromString(const QString &text);
    // The text that shows `tokens`: the non-empty trimmed tokens joined by ", ".
    static QString stringFromTokens(const QStringList &tokens);
};
