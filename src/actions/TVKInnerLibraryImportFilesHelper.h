#pragma once

#include "actions/TVKFolderAndCopy.h"
#include "actions/TVKInnerLibraryImportLeftOutFiles.h"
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
    // Why a failed run (end codes 2 and 3) stopped, as sentences a user can act on, when the
    // cause lies outside the program ("The disk is full."); empty when it is not known, and the
    // alert then says that an error occurred.
    virtual QString failureCause() const { return {}; }
    // The files that the run added to the library (not those that were there already), also
    // when it failed or was cancelled afterwards.
    virtual quint64 importedFileCount() const { return 0; }
    // What the run left out of what was chosen, and why.
    virtual TVKInnerLibraryImportLeftOutFiles leftOutFiles() const { return {}; }
};

// The per-library starter of imports. A run clears the library's undo stack, saves the modified
// items (a failure stops it with an alert that names its cause), shows the import progress sheet
// on the library window and starts it. When the sheet ends it locates the library folder again
// (a lost folder ends here: the window's own handling takes over), tells the outcome (an alert
// only when files were already in the library or were left out, or the run failed or was
// refused: "Import failed" names the cause where it lies outside the program and how many files
// were imported before the run stopped, "Invalid files" names the refused place and why) and,
// once that alert is dismissed, reads the items that the run inserted (those with an id above
// the largest in memory when it began) into memory and refreshes the list for the selected
// sidebar row: the rest of the library is not read again. A cancelled run shows no alert but
// reads them as well, so that what the batches before the cancel imported is seen at once. One run
// at a time: starting a second while one is under way is a broken invariant.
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
    // The whole text of "Import results" for a complete run that `imported` files, found
    // `existing` already there, and left out `leftOut`; empty when there is nothing to tell.
    static QString completeRunText(quint64 total, quint64 existing, quint64 imported,
                                   const TVKInnerLibraryImportLeftOutFiles &leftOut);
    // The first paragraph of "Import failed", ending in a blank line.
    static QString importFailureText();
    // The whole text of "Import failed" (end code 2 or 3): the cause when it is known (else that
    // an error occurred, and for end code 3 the file's message), then how many of the `total`
    // files were imported before the run stopped.
    static QString failedRunText(int endCode, const QString &failureCause,
                                 const QString &singleFileError, quint64 imported, quint64 total);

    // Tests: the runs that are made (null: the import progress sheet's).
    static void setImportProgressRunFactoryForTesting(ImportProgressRunFactory factory);

private:
    void importProgressSheetEnded(int endCode);
    void reloadAfterImport();

    std::unique_ptr<TVKInnerLibraryImportProgressRun> m_windowController;
    // The largest item id in memory when the run began: the rows it inserts come after it.
    quint64 m_largestItemIdBeforeRun = 0;
};
