#include "storage/ErrorCustom.h"

#include <gtest/gtest.h>

TEST(ErrorCustom, SpecificCodesAreTestedByDomainAndCode)
{
    const platform::Error notResolved = ErrorCustom::specificErrorWithCode(0);
    const platform::Error readOnly = ErrorCustom::specificErrorWithCode(1);
    platform::Error otherDomain = notResolved;
    otherDomain.domain = QStringLiteral("com.quillmarsh.error.specifi");

    EXPECT_EQ(notResolved.domain, QStringLiteral("com.quillmarsh.error.specific"));
    EXPECT_TRUE(ErrorCustom::isSpecificWithCode(notResolved, 0));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(notResolved, 1));
    EXPECT_TRUE(ErrorCustom::isSpecificWithCode(readOnly, 1));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(readOnly, 0));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(otherDomain, 0));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(nullptr, 0));
    EXPECT_FALSE(ErrorCustom::isSpecificWithCode(platform::Error{}, 0));
}

TEST(ErrorCustom, UserInfoTravelsWithTheError)
{
    const QVariantMap info{{ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey,
                            QStringLiteral("no such file")}};
    const platform::Error error = ErrorCustom::specificErrorWithCode(0, info);
    EXPECT_EQ(error.userInfo, info);
    EXPECT_EQ(ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey,
              QStringLiteral("kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey"));
}
