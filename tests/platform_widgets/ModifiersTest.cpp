#include "platform/widgets/Modifiers.h"

#include <gtest/gtest.h>

namespace Modifiers = platform::widgets::Modifiers;

// Option is Alt, whatever else is held; an injected state stands until it is reset.
TEST(Modifiers, OptionIsAltAndTheStateCanBeInjected)
{
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers held;
        bool option;
    };
    const Case cases[] = {
        {"nothing", Qt::NoModifier, false},
        {"alt", Qt::AltModifier, true},
        {"alt and ctrl", Qt::AltModifier | Qt::ControlModifier, true},
        {"ctrl (Command)", Qt::ControlModifier, false},
        {"meta (Control)", Qt::MetaModifier, false},
        {"shift", Qt::ShiftModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Modifiers::setForTesting(c.held);
        EXPECT_EQ(Modifiers::current(), c.held);
        EXPECT_EQ(Modifiers::isOptionKeyHeld(), c.option);
    }
    Modifiers::setForTesting(std::nullopt);
    // The offscreen platform holds no key.
    EXPECT_FALSE(Modifiers::isOptionKeyHeld());
}
