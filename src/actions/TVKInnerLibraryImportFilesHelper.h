#pragma once

#include "actions/TVKFolderAndCopy.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;

// One import run as its starter sees it: the progress sheet that shows it, the call that starts
// it, and what it found once the sheet ended (end codes: 0 cancelled, 1 done, 2 failed, 3 failed
// on one file, 4 refused for a forbidden folder).
class TVKInnerLibraryImportProgressRun
{
public:
    virtual ~TVKInnerLibraryImportProgressRun() = default;

    // The sheet's window; it ends with the run's end code.
    virtual QDialog *window() const = 0;
    virtual void startImportProgress() = 0;
    virtual quint64 successEndSheetTotalNumberOfFiles() const = 0;
    virtual quint64 successEndSheetNumberOfAlreadyExistingFiles() const = 0;
    virtual QString singleFileErrorString() const = 0;
    // 0 system folder, 1 library folder, 2 applications folder, 3 the user's library folder
    // (TVKRefusedLocationText::systemFolderName).
    virtual int forbiddenFolder() const = 0;
    // A run refused for chosen files in the kernel's virtual file systems: those files, which
    // "Invalid files" names with why (TVKRefusedLocationText); empty for a refusal by
    // forbiddenFolder().
    virtual QStringList refusedPaths() const { return {}; }
};

// The per-library starter of imports. A run clears the library's undo stack, saves the modified
// items (a failure stops it with the generic alert), shows the import progress sheet on the
// library window and starts it. When the sheet ends it locates the library folder again (a lost
// folder ends here: the window's own handling takes over), tells the outcome (an alert only when
// files were already in the library, or the run failed or was refused: "Invalid files" names the
// refused place and why) and, once that alert is dismissed, reloads the items from disk and the
// list for the selected sidebar row. A cancelled run shows no alert but reloads as well, so that
// what the batches before the cancel imported is seen at once. One run at a time: starting a
// second while one is under way is a broken invariant.
//
// The runs are TVKInnerLibraryImportProgressWindowController's (tests give others). Main thread
// only.
class TVKInnerLibraryImportFilesHelper final : public TVKInnerLibraryHelper
{
public:
    enum EndCode { Cancelled = 0, Succeeded = 1, Failed = 2, FailedOnOneFile = 3, Refused = 4 };

    using ImportProgressRunFactory
        = std::function<std::unique_ptr<TVKInnerLibraryImportProgressRun>(
            const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
            const std::optional<QSet<QString>> &allowedExtensions,
            QObject *innerLibraryViewController)>;

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryImportFilesHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryImportFilesHelper)

    // importFiles:withFolderAndCopy:lowercaseAndDecomposedAllowedImportExtensions: — `urls` are
    // file paths; no destination leaves the files where they are; no extensions allow every
    // extension.
    void
    importFiles(const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
                const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions);

    bool isRunning() const { return m_windowController != nullptr; }

    // The text of "Import results" for a run of `total` files of which `existing` were in the
    // library already.
    static QString importResultsText(quint64 total, quint64 existing);
    // The first paragraph of "Import failed", ending in a blank line.
    static QString importFailureText();

    // Tests: the runs that are made (null: the import progress sheet's).
    static void setImportProgressRunFactoryForTesting(ImportProgressRunFactory factory);

private:
    void importProgressSheetEnded(int endCode);
    void reloadAfterImport();

    std::unique_ptr<TVKInnerLibraryImportProgressRun> m_windowController;
};
