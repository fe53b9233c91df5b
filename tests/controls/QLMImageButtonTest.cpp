// The look of the image buttons: opacities by enabled and main-window state, the darkened
// copies, the arrow's direction, and the plus button's menu.

#include "ControlsTestSupport.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "controls/QuestionButton.h"
#include "controls/WelcomeToTamselWindowViewCloseButton.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Two shown windows; `active` says which one is active.
class TwoWindows
{
public:
    TwoWindows()
    {
        // Both windows are exposed before a test goes on, so that activate() only has to move the
        // activation between them.
        for (auto *window : {&own, &other}) {
            window->resize(200, 100);
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }

    void activate(QWidget *window)
    {
        window->activateWindow();
        // Activation comes from the window system later than the call, so a rendering made without
        // this wait could still show the former state.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    QWidget own;
    QWidget other;
};

struct OpacityCase
{
    const char *name;
    std::function<QLMImageButton *()> make;
    double enabledMain, enabledNonmain, disabledMain, disabledNonmain;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const OpacityCase &c, std::ostream *os)
{
    *os << c.name;
}

class QLMImageButtonOpacity : public ::testing::TestWithParam<OpacityCase>
{
};

} // namespace

namespace {

// What the button paints by itself, without any background: the button rendered onto a
// transparent image.
QImage rendering(QLMImageButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which largestAlpha() would otherwise read.
    image.fill(Qt::transparent);
    // DrawChildren alone drops the default DrawWindowBackground, whose opaque fill could raise the
    // alphas to 255 and hide the opacity being measured.
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int largestAlpha(const QImage &image)
{
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        }
    }
    return alpha;
}

} // namespace

// Read from the painted pixels: the most opaque pixel of the artwork is painted at the opacity
// of the state, and hovering changes nothing about it.
TEST_P(QLMImageButtonOpacity, dependsOnEnabledAndMainWindow)
{
    const OpacityCase &c = GetParam();
    TwoWindows windows;
    QLMImageButton *button = c.make();
    button->setParent(&windows.own);
    button->setGeometry(10, 10, 30, 24);
    // setParent() hides a widget, and a child added to a window already on screen stays hidden
    // until it is shown itself.
    button->show();
    windows.activate(&windows.own);
    // Rendered before image() is read, because the artwork is made during painting.
    const QImage first = rendering(button);
    ASSERT_FALSE(button->image().isNull());
    const int artworkAlpha = largestAlpha(button->image());
    ASSERT_GT(artworkAlpha, 200) << "the artwork has an opaque part";
    // Renders afresh on each call, so it reflects the state set just before. With an artwork alpha
    // of 255, a largest painted alpha of 153 gives 153 / 255 = 0.6.
    const auto paintedOpacity
        = [&] { return largestAlpha(rendering(button)) / double(artworkAlpha); };
    // One step of 8 bits.
    constexpr double kStep = 1.0 / 255 + 1e-9;

    // Rounding to 8 bits needs the tolerance: 0.95 of 255 is 242.25, stored as 242, which reads
    // back as 0.949.
    EXPECT_NEAR(largestAlpha(first) / double(artworkAlpha), c.enabledMain, kStep);
    button->setMouseOver(true);
    EXPECT_NEAR(paintedOpacity(), c.enabledMain, kStep) << "hovered";
    button->setMouseOver(false);
    // From here one condition changes at a time: disabled in the active window, disabled in the
    // inactive one, then enabled there.
    button->setEnabled(false);
    EXPECT_NEAR(paintedOpacity(), c.disabledMain, kStep);

    windows.activate(&windows.other);
    EXPECT_NEAR(paintedOpacity(), c.disabledNonmain, kStep);
    button->setEnabled(true);
    EXPECT_NEAR(paintedOpacity(), c.enabledNonmain, kStep);
}

// The numbers fill the fields by position: enabled main, enabled non-main, disabled main, disabled
// non-main. The last lambda turns the name into the test's suffix, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QLMImageButtonOpacity,
    ::testing::Values(OpacityCase{"bottomBar", [] { return new LibraryBottomBarToolsButton; }, 0.95,
                                  0.6, 0.6, 0.4},
                      OpacityCase{"close", [] { return new WelcomeToTamselWindowViewCloseButton; },
                                  1, 1, 1, 1},
                      OpacityCase{"question", [] { return new QuestionButton; }, 1, 1, 1, 1}),
    [](const ::testing::TestParamInfo<OpacityCase> &info) { return std::string(info.param.name); });

// "Main window" means the window or its sheet is active.
TEST(QLMImageButton, aWindowWhoseSheetIsActiveIsTheMainWindow)
{
    TwoWindows windows;
    auto *button = new LibraryBottomBarArrowButton(&windows.own);
    button->show();
    auto *sheet = new QDialog(&windows.own);
    // The dialog deletes itself after close(), so the pointer must not be used past that call.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    // Now the sheet holds the activation and `own` does not, so the button can count as in the
    // main window only through the sheet.
    windows.activate(sheet);
    EXPECT_TRUE(button->isInMainWindow());
    sheet->close();
}

TEST(QLMImageButton, choosesTheImageByState)
{
    QWidget window;
    auto *bottomBar = new LibraryBottomBarToolsButton(&window);
    auto *question = new QuestionButton(&window);
    for (QLMImageButton *button :
         {static_cast<QLMImageButton *>(bottomBar), static_cast<QLMImageButton *>(question)}) {
        button->resize(30, 24);
        button->grab();
        ASSERT_FALSE(button->image().isNull());
    }
    // The bottom bar has no mouse-over copy: hovering changes nothing.
    EXPECT_TRUE(bottomBar->mouseOverImage().isNull());
    bottomBar->setMouseOver(true);
    // Equal cache keys mean the same shared image data, so this tells which stored image was
    // chosen even if two of them looked alike.
    EXPECT_EQ(bottomBar->chosenImage().cacheKey(), bottomBar->image().cacheKey());
    // Mouse-over is still set, so this also checks that pressed wins over hovered.
    bottomBar->setMousePressed(true);
    EXPECT_EQ(bottomBar->chosenImage().cacheKey(), bottomBar->mousePressedImage().cacheKey());

    // The close and question buttons darken under the pointer, also when disabled.
    question->setEnabled(false);
    question->setMouseOver(true);
    EXPECT_EQ(question->chosenImage().cacheKey(), question->mouseOverImage().cacheKey());
    question->setMousePressed(true);
    EXPECT_EQ(question->chosenImage().cacheKey(), question->mousePressedImage().cacheKey());
}

TEST(QLMImageButton, darkenedCopiesKeepTransparency)
{
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    // setPixel() stores the value as given in this format, so the colour has to be premultiplied
    // here: white at alpha 128 becomes (128, 128, 128, 128).
    image.setPixel(2, 0, qPremultiply(qRgba(255, 255, 255, 128)));
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));

    const QImage darkened = QLMImageButton::darkenedCopy(image, 0.3);
    const QRgb opaque = darkened.pixel(0, 0);
    EXPECT_EQ(qAlpha(opaque), 255);
    // Darkening by 0.3 leaves 0.7 of the white: 255 * 0.7 = 178.5, about 179.
    EXPECT_NEAR(qRed(opaque), 179, 2);
    // Black at 0.3 laid over the whole rectangle would give this pixel an alpha near 77 and lift
    // the half-transparent one from 128 to about 166; both must keep their own alpha.
    EXPECT_EQ(qAlpha(darkened.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(darkened.pixel(2, 0)), 128);
    EXPECT_EQ(qAlpha(darkened.pixel(3, 0)), 0);
    // The original is unchanged.
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(QLMImageButton, anArrowPointingDownIsOnePointLowerAndRebuildsItsImage)
{
    QWidget window;
    auto *arrow = new LibraryBottomBarArrowButton(&window);
    arrow->resize(30, 24);
    arrow->grab();
    const QRectF up = arrow->imageRect();
    const qint64 upImage = arrow->image().cacheKey();

    arrow->setArrowPointsUp(false);
    // The setter only marks the image as outdated; the grab below makes the new one and clears the
    // mark.
    EXPECT_TRUE(arrow->needsImageRecalculation());
    arrow->grab();
    EXPECT_FALSE(arrow->needsImageRecalculation());
    EXPECT_NE(arrow->image().cacheKey(), upImage);
    EXPECT_DOUBLE_EQ(arrow->imageRect().top(), up.top() + 1);
    EXPECT_DOUBLE_EQ(arrow->imageRect().left(), up.left());
}

TEST(QLMImageButton, aButtonThatIsNotInAWindowDrawsNothing)
{
    // Without a parent, the button is no child of any window. Painting then leaves the artwork
    // unmade and the request for it pending.
    QuestionButton button;
    button.resize(30, 30);
    button.grab();
    EXPECT_TRUE(button.needsImageRecalculation());
    EXPECT_TRUE(button.image().isNull());
}

TEST(QLMImageButton, rendersEveryKindInEveryState)
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    sheet.setPalette(QPalette(QColor(236, 236, 236)));
    auto *grid = new QGridLayout(&sheet);
    const std::vector<std::pair<QString, std::function<QLMImageButton *()>>> kinds{
        {QStringLiteral("close"), [] { return new WelcomeToTamselWindowViewCloseButton; }},
        {QStringLiteral("question"), [] { return new QuestionButton; }},
        {QStringLiteral("plus"), [] { return new LibraryBottomBarPlusButton; }},
        {QStringLiteral("tools"), [] { return new LibraryBottomBarToolsButton; }},
        {QStringLiteral("arrow up"), [] { return new LibraryBottomBarArrowButton; }},
        {QStringLiteral("arrow down"),
         [] {
             auto *arrow = new LibraryBottomBarArrowButton;
             arrow->setArrowPointsUp(false);
             return arrow;
         }},
    };
    const QStringList states{QStringLiteral("normal"), QStringLiteral("hover"),
                             QStringLiteral("pressed"), QStringLiteral("disabled")};
    for (int column = 0; column < states.size(); ++column) {
        grid->addWidget(new QLabel(states.at(column)), 0, column + 1);
    }
    for (int row = 0; row < int(kinds.size()); ++row) {
        grid->addWidget(new QLabel(kinds.at(row).first), row + 1, 0);
        for (int column = 0; column < states.size(); ++column) {
            QLMImageButton *button = kinds.at(row).second();
            button->setFixedSize(32, 24);
            // The column number selects the state, so these comparisons must follow the order of
            // `states`: 1 hover, 2 pressed, 3 disabled.
            button->setMouseOver(column == 1);
            button->setMousePressed(column == 2);
            button->setEnabled(column != 3);
            grid->addWidget(button, row + 1, column + 1);
        }
    }
    EXPECT_TRUE(controlstest::saveRendering(&sheet, QStringLiteral("image-buttons")));
}

namespace {

// A window with a plus button at the bottom-left of its content, placed at `windowTop`.
struct PlusButtonWindow
{
    explicit PlusButtonWindow(int windowTop)
    {
        window.setGeometry(100, windowTop, 200, 40);
        button = new LibraryBottomBarPlusButton(&window);
        button->setGeometry(0, 10, 30, 22);
        menu = new QMenu;
        for (const char *title : {"New List", "New Smart List", "New List Folder"}) {
            menu->addAction(QString::fromLatin1(title));
        }
        button->setContextualMenu(menu);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    LibraryBottomBarPlusButton *button = nullptr;
    // Goes null when the menu is deleted; a plain pointer would dangle, since the button owns the
    // object.
    QPointer<QMenu> menu;
};

} // namespace

TEST(LibraryBottomBarPlusButton, opensItsMenuBelowWhenItFits)
{
    PlusButtonWindow fixture(100);
    EXPECT_EQ(fixture.menu->parent(), fixture.button);
    EXPECT_EQ(fixture.button->contextualMenuLocation(), QPoint(0, 22 + 2));

    bool pressedWhileOpen = false;
    QPoint openedAt;
    QObject::connect(fixture.menu, &QMenu::aboutToShow, fixture.button, [&] {
        // aboutToShow comes before the menu is on screen, so the zero timer waits for the event
        // loop to run with the menu open before the position is read. It also closes the menu, as
        // no user is there to do it.
        QTimer::singleShot(0, fixture.menu, [&] {
            pressedWhileOpen = fixture.button->mousePressed();
            openedAt = fixture.menu->pos();
            fixture.menu->close();
        });
    });
    QTest::mousePress(fixture.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(pressedWhileOpen);
    EXPECT_EQ(openedAt, fixture.button->mapToGlobal(QPoint(0, 24)));
    EXPECT_FALSE(fixture.button->mousePressed());
    QTest::mouseRelease(fixture.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
}

TEST(LibraryBottomBarPlusButton, opensItsMenuUpwardsNearTheBottomOfTheScreen)
{
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    // The button starts 10 points below the window's top and is 22 high, so its lower edge lies
    // about 45 - 32 = 13 points above the end of the usable screen.
    PlusButtonWindow fixture(available.bottom() - 45);
    const int menuHeight = fixture.menu->sizeHint().height();
    // Guards the premise: if the menu fitted below the button, the check that follows would say
    // nothing about opening upwards. A menu 70 points high, for instance, has to start at y = 6 -
    // 70 = -64.
    ASSERT_GT(fixture.button->mapToGlobal(QPoint(0, 22 + menuHeight)).y(), available.bottom());
    // The menu's lower 6 points cover the top of the button.
    EXPECT_EQ(fixture.button->contextualMenuLocation(), QPoint(0, 6 - menuHeight));
}

TEST(LibraryBottomBarPlusButton, ignoresTheMouseWhenDisabledOrWithoutMenu)
{
    PlusButtonWindow fixture(100);
    bool opened = false;
    QObject::connect(fixture.menu, &QMenu::aboutToShow, fixture.button, [&] {
        opened = true;
        // Closes the menu should it open after all, so that a failure does not leave it up.
        QTimer::singleShot(0, fixture.menu, [&] { fixture.menu->close(); });
    });
    fixture.button->setEnabled(false);
    QTest::mouseClick(fixture.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_FALSE(opened);

    fixture.button->setEnabled(true);
    fixture.button->setContextualMenu(nullptr);
    QTest::mouseClick(fixture.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(fixture.button->mousePressed());
}
