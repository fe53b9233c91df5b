#include "companion/widgets/QLMObjectValueTextField.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A value longer than the field, as the attributes pane sets it: shown from its first words, not
// scrolled to its last ones, also after an earlier value left the cursor at its end.
TEST(QLMObjectValueTextField, ALongValueIsShownFromItsStart)
{
    QLMObjectValueTextField field([](const QVariant &value) { return value.toString(); },
                                  [](const QString &text) -> std::optional<QVariant> {
                                      return text.isEmpty() ? QVariant() : QVariant(text);
                                  });
    field.resize(120, field.sizeHint().height());
    const QString value = u"Reviewed by the board on day 261, with the comments of every member"_s;
    for (const QString &earlier : {QString(), u"Short"_s}) {
        SCOPED_TRACE(earlier.toStdString());
        field.setProperty("objectValue", earlier);
        field.end(false);
        field.setProperty("objectValue", value);
        EXPECT_EQ(field.text(), value);
        EXPECT_EQ(field.cursorPosition(), 0);
        // Painted, the field scrolls to its cursor: at the start, the cursor is at the left edge.
        field.grab();
        EXPECT_LT(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), field.width() / 4);
    }
}
