#include "storage/AlertCustom.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(AlertCustom, RawAlertsHaveOneButtonAndAreNotShown)
{
    testsupport::RecordingAlertPresenter presenter;
    const platform::Alert info =
        AlertCustom::rawInformationalAlertWithMessage(QStringLiteral("m"), QStringLiteral("i"),
                                                      QStringLiteral("Close"));
    const platform::Alert critical =
        AlertCustom::rawCriticalAlertWithMessage(QStringLiteral("m"), QStringLiteral("i"),
                                                 QStringLiteral("OK"));
    EXPECT_EQ(info.style, platform::Alert::Style::Informational);
    EXPECT_EQ(int(info.style), 1);
    EXPECT_EQ(int(critical.style), 2);
    EXPECT_EQ(info.buttonTitles, QStringList{QStringLiteral("Close")});
    EXPECT_EQ(info.messageText, QStringLiteral("m"));
    EXPECT_EQ(info.informativeText, QStringLiteral("i"));
    EXPECT_TRUE(presenter.alerts.empty());
}

TEST(AlertCustom, GenericModalAlertIsCriticalWithOk)
{
    testsupport::RecordingAlertPresenter presenter;
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
    ASSERT_EQ(presenter.alerts.size(), 1u);
    const platform::Alert &alert = presenter.alerts.front();
    EXPECT_EQ(alert.style, platform::Alert::Style::Critical);
    EXPECT_EQ(alert.messageText, QStringLiteral("An error occurred"));
    EXPECT_EQ(alert.buttonTitles, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(presenter.shownAsSheet.front());

    // Two paragraphs: the apology with the support address, then the hint for expert users.
    const QStringList paragraphs = alert.informativeText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_TRUE(paragraphs[0].startsWith(QStringLiteral("This should never happen.")));
    EXPECT_TRUE(paragraphs[0].contains(QLatin1Char('@')));
    EXPECT_TRUE(paragraphs[1].contains(QStringLiteral("'Tamsel'")));
}
