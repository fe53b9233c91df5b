// Two launches of the program under one user: the second is refused with "Tamsel Is Already
// Running" when it names no file, and hands its files over when it names some.

#include "platform/PropertyList.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Launch
{
public:
    enum class Alerts { Answered, Waiting };

    Launch(const QString &runtimeFolder, const QStringList &arguments,
           const QString &program = QStringLiteral(TAMSEL_LAUNCH_HELPER),
           Alerts alerts = Alerts::Answered)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (alerts == Alerts::Waiting) {
            environment.insert(QStringLiteral("TAMSEL_LAUNCH_HELPER_ALERTS"),
                               QStringLiteral("wait"));
        }
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        m_process.waitForStarted(5000);
    }

    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString output()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output);
    }
    QString errors()
    {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }

    bool waitFor(const QString &text)
    {
        return testsupport::waitUntil([&] { return output().contains(text); }, 20000);
    }
    bool waitForError(const QString &text)
    {
        return testsupport::waitUntil([&] { return errors().contains(text); }, 20000);
    }

    int waitForExit()
    {
        if (!testsupport::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                                    20000)) {
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    void terminate() { signal(SIGTERM); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

// A library `name` in the test's folder, made afresh; empty when it cannot be made.
QString makeLibrary(const QString &name)
{
    const QString library = testsupport::processTemporaryFolder() + u'/' + name + u".tqlib";
    QDir(library).removeRecursively();
    const bool made = QDir().mkpath(library)
        && platform::PropertyList::writeFile(library + u"/info.plist",
                                             QVariantMap{{QStringLiteral("name"), name},
                                                         {QStringLiteral("dataVersion"), 1}});
    return made ? library : QString();
}

// "isOpen" of a library's info.plist: "YES", "NO" or "absent".
QString isOpen(const QString &library)
{
    const QVariant value = platform::PropertyList::readFile(library + u"/info.plist")
                               .toMap()
                               .value(QStringLiteral("isOpen"));
    return !value.isValid() ? QStringLiteral("absent")
        : value.toBool()    ? QStringLiteral("YES")
                            : QStringLiteral("NO");
}

// A runtime folder of its own makes a launch the first one there.
QString freshRuntimeFolder(const QString &name = QStringLiteral("launch-runtime"))
{
    const QString folder = testsupport::processTemporaryFolder() + u'/' + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

TEST(TVKLaunch, SecondLaunchWithoutFilesIsRefusedAndOneWithFilesHandsThemOver)
{
    const QString runtime = freshRuntimeFolder();
    Launch first(runtime, {});
    ASSERT_TRUE(first.waitFor(QStringLiteral("did-finish"))) << qPrintable(first.errors());

    // Each of the later launches talks to the first one only: they run side by side.
    const QString library = makeLibrary(QStringLiteral("Books"));
    ASSERT_FALSE(library.isEmpty());
    Launch refused(runtime, {});
    Launch handing(runtime, {library});
    // Its alert is still up when the session ends it: it ends at once, as its button would.
    Launch cutShort(runtime, {}, QStringLiteral(TAMSEL_LAUNCH_HELPER), Launch::Alerts::Waiting);

    EXPECT_EQ(refused.waitForExit(), 0) << qPrintable(refused.errors());
    EXPECT_TRUE(refused.output().contains(QStringLiteral("alert Tamsel Is Already Running")));
    // Refused before the event loop ran: launching never finished.
    EXPECT_FALSE(refused.output().contains(QStringLiteral("did-finish")));

    EXPECT_EQ(handing.waitForExit(), 0) << qPrintable(handing.errors());
    EXPECT_FALSE(handing.output().contains(QStringLiteral("alert")));
    EXPECT_TRUE(first.waitFor(u"open " + library)) << qPrintable(first.errors());
    // The library opens in the first instance: its window marks it open.
    EXPECT_TRUE(testsupport::waitUntil([&] { return isOpen(library) == u"YES"; }, 20000))
        << qPrintable(first.errors());

    ASSERT_TRUE(cutShort.waitFor(QStringLiteral("alert Tamsel Is Already Running")))
        << qPrintable(cutShort.errors());
    cutShort.terminate();
    EXPECT_EQ(cutShort.waitForExit(), 0) << qPrintable(cutShort.errors());
    EXPECT_FALSE(cutShort.output().contains(QStringLiteral("did-finish")));

    EXPECT_FALSE(first.output().contains(QStringLiteral("alert")));
    first.terminate();
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(isOpen(library), u"NO") << "quitting closes the library";
}

// A first instance whose main thread is stuck (here stopped) keeps the single-instance socket,
// and the kernel still accepts for it. A later launch, with files or without, gives up after its
// bounded waits, names that process so that the user can end it, and fails: nothing it was asked
// to do was done.
TEST(TVKLaunch, LaunchBesideAStuckFirstOneNamesItsProcessAndFails)
{
    const QString runtime = freshRuntimeFolder();
    Launch first(runtime, {});
    ASSERT_TRUE(first.waitFor(QStringLiteral("did-finish"))) << qPrintable(first.errors());
    first.signal(SIGSTOP);

    const QString library = makeLibrary(QStringLiteral("Stuck"));
    ASSERT_FALSE(library.isEmpty());
    Launch withoutFiles(runtime, {});
    Launch withFiles(runtime, {library});
    const QString process = u"another instance of Tamsel (process "_s + QString::number(first.pid())
        + u") is running but does not answer."_s;
    for (Launch *launch : {&withoutFiles, &withFiles}) {
        SCOPED_TRACE(launch == &withFiles ? "with files" : "without files");
        EXPECT_EQ(launch->waitForExit(), 1) << qPrintable(launch->errors());
        const QString output = launch->output();
        EXPECT_TRUE(output.contains(QStringLiteral("alert Tamsel Is Already Running")))
            << qPrintable(output);
        EXPECT_TRUE(output.contains(process)) << qPrintable(output);
        EXPECT_FALSE(output.contains(QStringLiteral("did-finish")));
    }
    EXPECT_TRUE(withFiles.output().contains(QStringLiteral("The files could not be opened")));
    EXPECT_TRUE(withoutFiles.output().contains(QStringLiteral("You cannot run Tamsel")));

    first.signal(SIGCONT);
    first.terminate();
    EXPECT_EQ(first.waitForExit(), 0);
}

// An installation whose TypePlugIns folder holds a bundle that cannot be read: the program's
// libraries and Info.plist, linked from the build tree, and a copy of the launch program.
QString installationWithBrokenTypePlugIn()
{
    const QFileInfo program(QStringLiteral(TAMSEL_LAUNCH_HELPER));
    const QDir build(program.absolutePath() + u"/..");
    const QString prefix = testsupport::processTemporaryFolder() + u"/broken-installation";
    QDir(prefix).removeRecursively();
    QDir().mkpath(prefix + u"/bin");
    QDir().mkpath(prefix + u"/share/tamsel");
    QDir().mkpath(prefix + u"/lib/tamsel/TypePlugIns/broken.tqtype");
    const QDir libraries(build.filePath(QStringLiteral("lib/tamsel")));
    for (const QFileInfo &library : libraries.entryInfoList(QDir::Files)) {
        QFile::link(library.absoluteFilePath(), prefix + u"/lib/tamsel/" + library.fileName());
    }
    QFile::copy(build.filePath(QStringLiteral("share/tamsel/Info.plist")),
                prefix + u"/share/tamsel/Info.plist");
    const QString copy = prefix + u"/bin/" + program.fileName();
    QFile::copy(program.absoluteFilePath(), copy);
    return copy;
}

TEST(TVKLaunch, UnusableTypePlugInEndsTheLaunchWithTheTerminatingAlert)
{
    const QString program = installationWithBrokenTypePlugIn();
    // Answered, or ended by SIGTERM while it waits: the launch failed either way, and says so.
    Launch answered(freshRuntimeFolder(), {}, program);
    Launch cutShort(freshRuntimeFolder(QStringLiteral("launch-runtime-2")), {}, program,
                    Launch::Alerts::Waiting);
    for (Launch *launch : {&answered, &cutShort}) {
        SCOPED_TRACE(launch == &answered ? "answered" : "cut short");
        if (launch == &cutShort) {
            ASSERT_TRUE(launch->waitFor(QStringLiteral("alert An error occurred")))
                << qPrintable(launch->errors());
            launch->terminate();
        }
        EXPECT_EQ(launch->waitForExit(), 1) << qPrintable(launch->errors());
        EXPECT_TRUE(launch->output().contains(QStringLiteral("alert An error occurred")));
        EXPECT_FALSE(launch->output().contains(QStringLiteral("did-finish")));
        EXPECT_TRUE(launch->errors().contains(QStringLiteral("Unable to read type bundle")));
        EXPECT_TRUE(launch->errors().contains(QStringLiteral("Unable to create type helper")));
    }
}

TEST(TVKLaunch, DamagedStartupListDoesNotStopTheLaunch)
{
    const QString appLevel = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + u"/Tamsel/AppLevel";
    QDir().mkpath(appLevel);
    QFile list(appLevel + u"/startup-libraries");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("<plist><array><string>not a bookmark");
    list.close();

    Launch launch(freshRuntimeFolder(), {});
    ASSERT_TRUE(launch.waitFor(QStringLiteral("did-finish"))) << qPrintable(launch.errors());
    EXPECT_FALSE(launch.output().contains(QStringLiteral("alert")));
    EXPECT_TRUE(launch.waitForError(QStringLiteral("Warning: ")));
    launch.terminate();
    EXPECT_EQ(launch.waitForExit(), 0);
    QFile::remove(appLevel + u"/startup-libraries");
}

// A library in the startup list opens at every launch and is closed by every quit: "isOpen" is
// YES while the program runs and NO in between.
TEST(TVKLaunch, StartupLibraryReopensAtEveryLaunch)
{
    const QString library = makeLibrary(QStringLiteral("Startup"));
    ASSERT_FALSE(library.isEmpty());
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(library, nullptr));
    for (int launchNumber = 1; launchNumber <= 2; ++launchNumber) {
        SCOPED_TRACE(launchNumber);
        Launch launch(freshRuntimeFolder(), {});
        ASSERT_TRUE(launch.waitFor(QStringLiteral("did-finish"))) << qPrintable(launch.errors());
        EXPECT_TRUE(testsupport::waitUntil([&] { return isOpen(library) == u"YES"; }, 20000))
            << qPrintable(launch.errors());
        launch.terminate();
        EXPECT_EQ(launch.waitForExit(), 0);
        EXPECT_EQ(isOpen(library), u"NO");
        EXPECT_FALSE(launch.output().contains(QStringLiteral("alert")));
    }
    QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
}
