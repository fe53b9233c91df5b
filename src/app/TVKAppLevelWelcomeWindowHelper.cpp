#include "app/TVKAppLevelWelcomeWindowHelper.h"

#include "platform/widgets/MainMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TVKAppLevelWelcomeWindowHelper *g_sharedInstance = nullptr;

} // namespace

TVKAppLevelWelcomeWindowHelper *TVKAppLevelWelcomeWindowHelper::sharedInstance()
{
    if (!g_sharedInstance && QCoreApplication::instance()) {
        g_sharedInstance = new TVKAppLevelWelcomeWindowHelper;
        // The window must go while the application object exists.
        qAddPostRoutine([] {
            delete g_sharedInstance;
            g_sharedInstance = nullptr;
        });
    }
    return g_sharedInstance;
}

TVKAppLevelWelcomeWindowHelper::~TVKAppLevelWelcomeWindowHelper()
{
    delete m_window.data();
}

void TVKAppLevelWelcomeWindowHelper::buildWelcomeWindow()
{
    auto *window = new QMainWindow;
    m_window = window;
    window->setObjectName(u"WelcomeWindow"_s);
    window->setWindowTitle(u"Welcome to Tamsel"_s);
    platform::widgets::MainMenu::sharedMenu()->installInto(window->menuBar());

    auto *content = new QWidget(window);
    auto *title = new QLabel(u"Welcome to Tamsel"_s, content);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(u"Choose File > New Library to make your first library."_s, content);
    hint->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addStretch();
    window->setCentralWidget(content);
    window->resize(480, 300);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void TVKAppLevelWelcomeWindowHelper::showWelcomeWindow()
{
    if (!m_window) {
        buildWelcomeWindow();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
