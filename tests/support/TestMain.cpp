// The main of every test program: a private folder for the process's settings and data, the
// offscreen platform for widgets, and GoogleTest.

#include <gtest/gtest.h>

#ifdef TAMSEL_TESTS_WITH_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QDir>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// A death test's child re-runs this main with the parent's environment: it keeps the parent's
// folder, so that what the test prepared is there, and leaves its removal to the parent.
bool g_ownsFolder = false;

std::string makeProcessFolder()
{
    if (const char *inherited = getenv("TAMSEL_TEST_PROCESS_FOLDER")) {
        return inherited;
    }
    g_ownsFolder = true;
    char pattern[] = "/tmp/tamsel-test-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::string base(folder);
    for (const char *sub : {"/config", "/data", "/cache", "/state", "/runtime", "/home"}) {
        ::mkdir((base + sub).c_str(), 0700);
    }
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("TAMSEL_TEST_PROCESS_FOLDER", base.c_str(), 1);
    return base;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string folder = makeProcessFolder();
    if (!getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Death tests re-run the program rather than fork a process that holds Qt's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);

#ifdef TAMSEL_TESTS_WITH_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    if (g_ownsFolder) {
        QDir(QString::fromStdString(folder)).removeRecursively();
    }
    return result;
}
