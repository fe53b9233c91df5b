/*
 * Runs one table of UUID spellings through the three parsing entry points, which must agree on
 * what is a UUID, and then checks the canonical form. Each row carries its own verdict, so a new
 * spelling needs only a new row. The last test covers conversion of known text and newly created
 * UUIDs.
 */
#include "companion/QLMUuid.h"

#include <gtest/gtest.h>

namespace {

struct UuidCase
{
    const char *name;
    const char16_t *text;
    bool valid;
};

class QLMUuidStrictness : public ::testing::TestWithParam<UuidCase>
{
};

TEST_P(QLMUuidStrictness, AcceptsOnlyTheBare36CharacterForm)
{
    const UuidCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(QLMUuid::isUuidString(text), c.valid);
    EXPECT_EQ(QLMUuid::fromString(text).has_value(), c.valid);
    // Refused text has to come back as a null string, which callers can tell from an empty one
    // with isNull().
    EXPECT_EQ(QLMUuid::canonicalStringFromString(text).isNull(), !c.valid);
}

// Some refused rows have exactly 36 characters, so a length check cannot reject them:
// hyphenMisplaced groups its digits 7-5-4-4-12, and leadingSpace makes up for a missing last digit
// with its space.
INSTANTIATE_TEST_SUITE_P(
    Table, QLMUuidStrictness,
    ::testing::Values(UuidCase{"upper", u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789", true},
                      UuidCase{"lower", u"0a1b2c3d-4e5f-6789-abcd-ef0123456789", true},
                      UuidCase{"mixed", u"0a1B2c3D-4e5F-6789-AbCd-eF0123456789", true},
                      UuidCase{"braces", u"{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}", false},
                      UuidCase{"noHyphens", u"0A1B2C3D4E5F6789ABCDEF0123456789", false},
                      UuidCase{"hyphenMisplaced", u"0A1B2C3-D4E5F-6789-ABCD-EF0123456789", false},
                      UuidCase{"nonHex", u"0A1B2C3D-4E5F-6789-ABCD-EF012345678G", false},
                      UuidCase{"trailingSpace", u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789 ", false},
                      UuidCase{"leadingSpace", u" 0A1B2C3D-4E5F-6789-ABCD-EF012345678", false},
                      UuidCase{"short", u"0A1B2C3D-4E5F-6789-ABCD-EF012345678", false},
                      UuidCase{"fullWidthDigit", u"\uFF10A1B2C3D-4E5F-6789-ABCD-EF012345678",
                               false},
                      UuidCase{"urn", u"urn:uuid:0A1B2C3D-4E5F-6789-ABCD-EF01234567", false},
                      UuidCase{"empty", u"", false}),
    [](const ::testing::TestParamInfo<UuidCase> &info) { return std::string(info.param.name); });

TEST(QLMUuid, CanonicalFormIsUpperCaseWithoutBraces)
{
    const QString lower = QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    const QString upper = QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(QLMUuid::canonicalStringFromString(lower), upper);
    // Dereferencing is allowed here because the same spelling is an accepted row of the table.
    EXPECT_EQ(QLMUuid::canonicalString(*QLMUuid::fromString(lower)), upper);

    const QString fresh = QLMUuid::createUuidString();
    EXPECT_TRUE(QLMUuid::isUuidString(fresh));
    EXPECT_EQ(fresh, fresh.toUpper());
    EXPECT_NE(fresh, QLMUuid::createUuidString());
}

} // namespace
