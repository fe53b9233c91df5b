#pragma once

// A library folder in a private temporary directory, with the two controllers that storage's
// per-library helpers ask for file locations, and a plain SQLite connection for looking into the
// library's files from outside, the way another installation or another program sees them.

#include "platform/Error.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace libraryfolder {

// Locates files inside `folder`; while `unreachable` is set it fails as a library folder whose
// bookmark no longer resolves.
class TestLibraryWindowController final : public TVKLibraryWindowControllerInterface
{
public:
    explicit TestLibraryWindowController(const QString &folder) : m_folder(folder) { }

    QString urlForFile(const QString &fileName, platform::Error *error) override
    {
        ++requestedFiles;
        if (unreachable) {
            platform::setError(error,
                               {platform::ErrorDomain::Platform,
                                4,
                                QStringLiteral("The library folder cannot be found."),
                                {}});
            return {};
        }
        return m_folder + u'/' + fileName;
    }

    bool unreachable = false;
    int requestedFiles = 0;

private:
    QString m_folder;
};

class TestInnerLibraryController final
    : public QObject
    , public TVKInnerLibraryControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)

public:
    explicit TestInnerLibraryController(TVKLibraryWindowControllerInterface *windowController)
        : m_windowController(windowController)
    {
    }

    TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const override
    {
        return m_windowController;
    }
    platform::UndoManager *undoManager() const override { return undoManagerForTesting; }
    void refreshValuesOfExistingTextFieldsInRightPane() override { ++rightPaneRefreshes; }
    // Counted instead of shown, so that no test waits for a modal alert.
    void genericShouldNotHaveOccurredModalAlert() override { ++genericAlerts; }

    platform::UndoManager *undoManagerForTesting = nullptr;
    int rightPaneRefreshes = 0;
    int genericAlerts = 0;

private:
    TVKLibraryWindowControllerInterface *m_windowController;
};

// A second connection to a library file. It has no busy timeout, so a lock that a helper left
// behind shows as SQLITE_BUSY at once instead of a hang.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    int exec(const QString &sql) { return exec(sql.toUtf8()); }
    // Bytes as they are, for SQL text that is not UTF-8.
    int exec(const QByteArray &sql)
    {
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }

    // Runs `sql` with `values` bound in order (qint64, double, QString, QByteArray, invalid for
    // NULL); SQLITE_DONE on success.
    int run(const QString &sql, const QVariantList &values = {})
    {
        sqlite3_stmt *ps = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &ps, nullptr) != SQLITE_OK) {
            return SQLITE_ERROR;
        }
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant &value = values.at(i);
            switch (value.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
                sqlite3_bind_int64(ps, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(ps, i + 1, value.toDouble());
                break;
            case QMetaType::QString: {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(ps, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray data = value.toByteArray();
                sqlite3_bind_blob(ps, i + 1, data.constData(), int(data.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                sqlite3_bind_null(ps, i + 1);
                break;
            }
        }
        const int rc = sqlite3_step(ps);
        sqlite3_finalize(ps);
        return rc;
    }

    // Every row, its columns as text ("NULL" for no value) joined by "|".
    QStringList rows(const QString &sql)
    {
        QStringList rows;
        sqlite3_stmt *ps = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &ps, nullptr) != SQLITE_OK) {
            return {QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        }
        while (sqlite3_step(ps) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(ps); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(ps, i));
                columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            rows.append(columns.join(u'|'));
        }
        sqlite3_finalize(ps);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// A library folder per test with its controllers; helpers are made on controller().
class LibraryFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString filePath(const QString &fileName) const { return m_folder.filePath(fileName); }
    QObject *controller() const { return m_controller.get(); }

    QTemporaryDir m_folder{testsupport::processTemporaryFolder()
                           + QStringLiteral("/Library-XXXXXX")};
    TestLibraryWindowController m_windowController{m_folder.path()};
    std::unique_ptr<TestInnerLibraryController> m_controller
        = std::make_unique<TestInnerLibraryController>(&m_windowController);
    testsupport::LogCapture m_log;
};

} // namespace libraryfolder
