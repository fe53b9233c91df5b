// Two launches of the program under one user: the second is refused with "Tamsel Is Already
// Running" when it names no file, and hands its files over when it names some.

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>

namespace {

class Launch
{
public:
    Launch(const QString &runtimeFolder, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TAMSEL_LAUNCH_HELPER), arguments);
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

    void terminate() { ::kill(pid_t(m_process.processId()), SIGTERM); }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

QString freshRuntimeFolder()
{
    const QString folder = testsupport::processTemporaryFolder() + u"/launch-runtime";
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

    Launch refused(runtime, {});
    EXPECT_EQ(refused.waitForExit(), 0) << qPrintable(refused.errors());
    EXPECT_TRUE(refused.output().contains(QStringLiteral("alert Tamsel Is Already Running")));
    // Refused before the event loop ran: launching never finished.
    EXPECT_FALSE(refused.output().contains(QStringLiteral("did-finish")));

    const QString library = testsupport::processTemporaryFolder() + u"/Books.tqlib";
    Launch handing(runtime, {library});
    EXPECT_EQ(handing.waitForExit(), 0) << qPrintable(handing.errors());
    EXPECT_FALSE(handing.output().contains(QStringLiteral("alert")));
    EXPECT_TRUE(first.waitForError(library)) << qPrintable(first.errors());

    EXPECT_FALSE(first.output().contains(QStringLiteral("alert")));
    first.terminate();
    EXPECT_EQ(first.waitForExit(), 0);
}
