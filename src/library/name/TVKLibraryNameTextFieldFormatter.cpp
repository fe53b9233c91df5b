/*
 * Decides which texts the name field may hold while they are being typed.
 */
#include "library/name/TVKLibraryNameTextFieldFormatter.h"

#include "companion/StringIllegalCharacters.h"

TVKLibraryNameTextFieldFormatter::~TVKLibraryNameTextFieldFormatter() = default;

bool TVKLibraryNameTextFieldFormatter::isPartialStringValid(const QString &partialString)
{
    // The text is measured untrimmed, so blanks at the ends count: 100 characters pass, 101 are
    // refused.
    return !StringIllegalCharacters::containsIllegalOrNewline(partialString)
        && partialString.size() <= kMaximumNameLength;
}

QValidator::State TVKLibraryNameTextFieldFormatter::validate(QString &input, int &) const
{
    // Intermediate is never returned, so a text is either refused at once or acceptable as it
    // stands.
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
