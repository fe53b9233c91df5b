#pragma once

#include <QValidator>

// The name field's formatter: an edit is refused, the previous text kept, when the text would
// hold an illegal character or a newline, or be longer than 100 characters. The name is the text
// trimmed of white space and newlines at both ends.
class TVKLibraryNameTextFieldFormatter final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryNameTextFieldFormatter)

public:
    static constexpr qsizetype kMaximumNameLength = 100;

    using QValidator::QValidator;
    ~TVKLibraryNameTextFieldFormatter() override;

    State validate(QString &input, int &position) const override;
    static bool isPartialStringValid(const QString &partialString);
    static QString objectValue(const QString &string) { return string.trimmed(); }
};
