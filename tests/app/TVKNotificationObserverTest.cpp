/*
 * Checks that registrations made through observe() last exactly as long as the
 * TVKNotificationObserver that made them: both blocks run on a post while it lives, and neither
 * runs on a post after its destruction.
 */
#include "companion/TVKNotificationObserver.h"

#include <gtest/gtest.h>

namespace {

const QString kPing = QStringLiteral("TVKNotificationObserverTestPing");

// An observer in the program's manner: it registers in its constructor and keeps the tokens.
class CountingObserver final : public TVKNotificationObserver
{
public:
    explicit CountingObserver(int *count)
    {
        observe(kPing, [count](const platform::Notification &) { ++*count; });
        observe(kPing, [count](const platform::Notification &) { *count += 10; });
    }
};

} // namespace

TEST(TVKNotificationObserver, DestroyingTheObserverEndsAllOfItsRegistrations)
{
    int count = 0;
    auto observer = std::make_unique<CountingObserver>(&count);
    EXPECT_EQ(observer->observerCount(), 2u);

    platform::NotificationCenter::defaultCenter()->post(kPing);
    // 1 from the first block and 10 from the second: each ran once.
    EXPECT_EQ(count, 11);

    observer.reset();
    platform::NotificationCenter::defaultCenter()->post(kPing);
    EXPECT_EQ(count, 11);
}
