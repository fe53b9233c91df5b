#include "platform/widgets/Workspace.h"

#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The address reaches the desktop unchanged, its percent escapes included; an invalid one is
// refused before it gets there.
TEST(Workspace, OpenUrlHandsTheAddressToTheDesktop)
{
    testsupport::UrlRecorder desktop;
    const QUrl page(u"https://quillmarsh.com/tamsel/screencasts"_s);
    const QUrl mail = QUrl::fromEncoded("mailto:support@quillmarsh.com?Subject=Tamsel%201.2");
    EXPECT_TRUE(platform::widgets::Workspace::openUrl(page));
    EXPECT_TRUE(platform::widgets::Workspace::openUrl(mail));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], page);
    EXPECT_EQ(desktop.opened[1].toEncoded(), mail.toEncoded());

    testsupport::LogCapture log;
    EXPECT_FALSE(platform::widgets::Workspace::openUrl(QUrl()));
    EXPECT_FALSE(platform::widgets::Workspace::openUrl(QUrl(u"http://[bad"_s)));
    EXPECT_EQ(desktop.opened.size(), 2);
    EXPECT_TRUE(log.contains(u"Unable to open an invalid URL"_s));
}
