/*
 * Checks how ActionRouter finds the object that handles a named action and how it keeps menu items
 * in step with that object. The search starts at a widget and climbs through its parents to the
 * window, then tries the responder set for the window and finally the application's. Recording
 * responders take the place of real windows and controllers, so a test can see who was asked, how
 * often, and what was performed. The application responder is state shared by all tests, and Chain
 * clears it when it is destroyed.
 */
#include "platform/widgets/ActionRouter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using platform::widgets::ActionResponder;
using platform::widgets::ActionRouter;

namespace {

// Answers the actions it is given, enabled while `enabled` holds, and records what it performs.
class Responder : public ActionResponder
{
public:
    // In the initializer the outer name is the member and the inner one is the parameter, which
    // hides it.
    explicit Responder(QSet<QString> actions) : actions(std::move(actions)) { }
    bool respondsToAction(const QString &action) const override { return actions.contains(action); }
    void performAction(const QString &action) override { performed.append(action); }
    // The item is null when the action is validated without an open menu, so it is tested before
    // the title is set. An empty menuTitle leaves the item's text alone.
    bool validateAction(const QString &, QAction *menuItem) const override
    {
        ++validations;
        if (menuItem && !menuTitle.isEmpty()) {
            menuItem->setText(menuTitle);
        }
        return enabled;
    }

    QSet<QString> actions;
    QStringList performed;
    bool enabled = true;
    QString menuTitle;
    // Mutable because validateAction is const and still has to count its calls.
    mutable int validations = 0;
};

class ResponderWidget final
    : public QWidget
    , public Responder
{
public:
    explicit ResponderWidget(QSet<QString> actions, QWidget *parent = nullptr)
        : QWidget(parent), Responder(std::move(actions))
    {
    }
};

class ResponderObject final
    : public QObject
    , public Responder
{
public:
    using Responder::Responder;
};

// A window holding a panel holding a field; the window has a controller.
struct Chain
{
    // "shared" is answered by field, panel and controller alike, so the tests can tell which of
    // them comes first; the other names have one owner each.
    Chain()
    {
        panel = new ResponderWidget({QStringLiteral("panelAction"), QStringLiteral("shared")},
                                    &window);
        field = new ResponderWidget({QStringLiteral("shared")}, panel);
        ActionRouter::setResponderOfWidget(&window, &controller);
    }
    ~Chain() { ActionRouter::setApplicationResponder(nullptr); }

    // A plain widget that answers nothing itself, so actions reach its controller only through the
    // router. It owns the panel, which owns the field; the two raw pointers below must not be
    // deleted.
    QWidget window;
    ResponderWidget *panel;
    ResponderWidget *field;
    ResponderObject controller{{QStringLiteral("controllerAction"), QStringLiteral("shared")}};
};

} // namespace

TEST(ActionRouter, TheFirstObjectOfTheChainThatAnswersGetsTheAction)
{
    Chain chain;
    ResponderObject application({QStringLiteral("applicationAction"), QStringLiteral("shared")});
    ActionRouter::setApplicationResponder(&application);

    struct Case
    {
        const char *name;
        QString action;
        // Widgets, controller and application have Responder as their common base, so one table
        // can hold them all.
        Responder *expected;
    };
    const Case cases[] = {
        {"the start widget itself", QStringLiteral("shared"), chain.field},
        {"a parent widget", QStringLiteral("panelAction"), chain.panel},
        {"the window's controller", QStringLiteral("controllerAction"), &chain.controller},
        {"the application", QStringLiteral("applicationAction"), &application},
        {"nobody", QStringLiteral("unknown"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActionRouter::targetForAction(c.action, chain.field),
                  static_cast<ActionResponder *>(c.expected));
    }

    // The target alone decides: a disabled first answer is not passed on to the next one.
    chain.field->enabled = false;
    // The field answers "shared" but is disabled, so the result is false and the panel, which
    // knows the action too, is never offered it.
    EXPECT_FALSE(ActionRouter::sendAction(QStringLiteral("shared"), chain.field));
    EXPECT_TRUE(chain.panel->performed.isEmpty());
    // The disabled field does not block actions it does not answer; this one passes it and reaches
    // the panel.
    EXPECT_TRUE(ActionRouter::sendAction(QStringLiteral("panelAction"), chain.field));
    EXPECT_EQ(chain.panel->performed, QStringList{QStringLiteral("panelAction")});
    EXPECT_FALSE(ActionRouter::sendAction(QStringLiteral("unknown"), chain.field));
}

TEST(ActionRouter, AChainEndsAtItsWindowAndForgetsAControllerThatWent)
{
    Chain chain;
    // A dialog parented to the window is a window of its own: the window's controller does
    // not answer for it.
    QDialog dialog(&chain.window);
    auto *button = new QWidget(&dialog);
    // The climb goes from the button to the dialog and stops there, although the dialog has the
    // window as its parent.
    EXPECT_EQ(ActionRouter::targetForAction(QStringLiteral("controllerAction"), button), nullptr);

    // The set is spelled out because make_unique cannot pass on a bare braced list.
    auto controller = std::make_unique<ResponderObject>(QSet{QStringLiteral("controllerAction")});
    ActionRouter::setResponderOfWidget(&chain.window, controller.get());
    EXPECT_EQ(ActionRouter::targetForAction(QStringLiteral("controllerAction"), chain.field),
              controller.get());
    // The controller is destroyed while still set on the window. The router must notice this and
    // find nobody, not return a dangling pointer.
    controller.reset();
    EXPECT_EQ(ActionRouter::targetForAction(QStringLiteral("controllerAction"), chain.field),
              nullptr);
    ActionRouter::setResponderOfWidget(&chain.window, nullptr);
    EXPECT_EQ(ActionRouter::targetForAction(QStringLiteral("controllerAction"), chain.field),
              nullptr);
}

TEST(ActionRouter, MenusValidateTheirItemsWhenTheyOpen)
{
    Chain chain;
    QMenu menu;
    // Called while the menu is still empty: the items are looked up when it opens, so those added
    // later are covered too.
    ActionRouter::validateItemsOnShow(&menu);
    ActionRouter::validateItemsOnShow(&menu); // once is enough: no second validation
    QAction *shared = menu.addAction(QStringLiteral("Shared"));
    // The start widget is given as a function, so it can be asked for anew each time the item
    // needs its target.
    ActionRouter::bindItem(shared, QStringLiteral("shared"), [&] { return chain.field; });
    QAction *unknown = menu.addAction(QStringLiteral("Unknown"));
    ActionRouter::bindItem(unknown, QStringLiteral("unknown"), [&] { return chain.field; });
    QAction *plain = menu.addAction(QStringLiteral("Plain"));
    plain->setEnabled(false);
    EXPECT_EQ(ActionRouter::actionOfItem(shared), u"shared");
    EXPECT_EQ(ActionRouter::actionOfItem(plain), QString());

    chain.field->enabled = false;
    chain.field->menuTitle = QStringLiteral("Shared…");
    // Emitting the signal by hand runs the validation without showing a menu.
    emit menu.aboutToShow();
    // One validation, although validateItemsOnShow was called twice on this menu.
    EXPECT_EQ(chain.field->validations, 1);
    EXPECT_FALSE(shared->isEnabled());
    EXPECT_EQ(shared->text(), u"Shared…");
    // Nobody in the chain answers "unknown", which disables the item just as a refusal does.
    EXPECT_FALSE(unknown->isEnabled());

    // Closed, bound items are enabled again so that their shortcuts fire; items that nobody
    // bound keep the state the program gave them.
    emit menu.aboutToHide();
    EXPECT_TRUE(shared->isEnabled());
    EXPECT_TRUE(unknown->isEnabled());
    EXPECT_FALSE(plain->isEnabled());
}

TEST(ActionRouter, AShortcutIsValidatedWhenItFires)
{
    Chain chain;
    QAction item(QStringLiteral("Shared"));
    item.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    ActionRouter::bindItem(&item, QStringLiteral("shared"), [&] { return chain.field; });

    chain.field->enabled = false;
    // The item is enabled, as bound items are outside a menu, so the trigger gets through to the
    // router. The responder is asked once and refuses, and nothing is performed.
    item.trigger();
    EXPECT_EQ(chain.field->validations, 1);
    EXPECT_TRUE(chain.field->performed.isEmpty());
    // No menu is showing: the responder is not offered the item to retitle.
    chain.field->menuTitle = QStringLiteral("Changed");
    chain.field->enabled = true;
    item.trigger();
    EXPECT_EQ(chain.field->performed, QStringList{QStringLiteral("shared")});
    EXPECT_EQ(item.text(), u"Shared");

    // Binding again replaces the action: one trigger, one action.
    ActionRouter::bindItem(&item, QStringLiteral("panelAction"), [&] { return chain.field; });
    item.trigger();
    EXPECT_EQ(chain.panel->performed, QStringList{QStringLiteral("panelAction")});
    // Still the one entry from before: the old binding no longer fires beside the new one.
    EXPECT_EQ(chain.field->performed.size(), 1);
}

TEST(ActionRouter, WithoutAStartWidgetTheChainStartsAtTheFocus)
{
    Chain chain;
    auto *layout = new QVBoxLayout(&chain.window);
    layout->addWidget(chain.panel);
    chain.field->setFocusPolicy(Qt::StrongFocus);
    chain.window.show();
    chain.window.activateWindow();
    // A focus widget exists only in an active window, and activation arrives later through the
    // event loop, so the test has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chain.window));
    chain.field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), chain.field);

    EXPECT_EQ(ActionRouter::defaultStartWidget(), chain.field);
    EXPECT_TRUE(ActionRouter::sendAction(QStringLiteral("shared")));
    EXPECT_EQ(chain.field->performed, QStringList{QStringLiteral("shared")});

    // An open menu does not take the chain away from the window behind it.
    QMenu menu(&chain.window);
    QAction *item = menu.addAction(QStringLiteral("Panel"));
    // No start function is given, so the item relies on the default start widget.
    ActionRouter::bindItem(item, QStringLiteral("panelAction"));
    ActionRouter::validateItemsOnShow(&menu);
    // popup returns at once, where exec would hold the test until the menu closes.
    menu.popup(chain.window.geometry().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(ActionRouter::defaultStartWidget(), chain.field);
    // The field does not answer this action but its parent panel does, so the item is enabled
    // through the window behind the menu.
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(chain.panel->performed, QStringList{QStringLiteral("panelAction")});
    menu.hide();
}
