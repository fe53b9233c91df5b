#pragma once

#include "actions/TVKFolderAndCopy.h"
#include "actions/TVKInnerLibraryImportFilesHelper.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLocale;
class QLabel;
class QPushButton;
class TVKInnerLibraryImportFilesWeakHelper;
class TVKKvProgressIndicator;

// The import progress sheet ("ImportProgressWindow") and the run behind it. The run, on a
// background thread, drives the import worker through its preparation, collects the files to
// import from the chosen ones (refusing files in the system's folders, filtering by the allowed
// extensions, walking folders), imports them in batches of 100 and ends the sheet with an end
// code: 0 cancelled, 1 complete, 2 failed, 3 failed on one file, 4 refused.
//
// Only regular files, packages and folders are candidates: FIFOs, sockets, device nodes, symbolic
// links inside a chosen folder and names that are not valid UTF-8 are left out, and the run
// tells which and why (leftOutFiles()), so that the result alert can name them. A chosen file or
// folder in /proc, /sys or /dev (or a link to one) refuses the run, naming every such chosen
// file; inside a walked folder those places are skipped.
//
// A failed run tells how many files its batches imported before it stopped and, where the cause
// lies outside the program (a full disk, a library that cannot be written), that cause.
//
// The run's thread changes no widget: every text, the results and the sheet's end reach the main
// thread in the order the run sends them, progress texts a few times a second at most. Escape and
// the window manager's close act as Cancel; the sheet ends only when the run notices. From the
// start until its sheet ended the run holds the application's termination, so that a quit cannot
// close the library under the worker; destroying the controller cancels the run and waits for it.
class TVKInnerLibraryImportProgressWindowController final
    : public QObject
    , public TVKInnerLibraryImportProgressRun
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryImportProgressWindowController)

public:
    // Files go to the worker in batches of this many, one transaction each.
    static constexpr int kBatchSize = 100;

    // A refused folder: files whose standardized path starts with `prefix` (a plain string
    // prefix) are refused with `code`.
    struct ForbiddenFolder
    {
        QString prefix;
        int code;
    };

    // What the collection found: end code 1 with the files to import in order, or 0 (cancelled),
    // 2 (a folder could not be walked) or 4 (refused, with the forbidden folder's code, or with
    // the chosen files that lie in the kernel's virtual file systems and code -1).
    struct Collection
    {
        int endCode = 1;
        QStringList urls;
        int forbiddenFolder = -1;
        QStringList refusedPaths;
        // What was left out and why, whatever the end code.
        TVKInnerLibraryImportLeftOutFiles leftOut;
        // For a folder that could not be walked: its cause, when that lies outside the program.
        QString failureCause;
    };

    using WorkerFactory = std::function<std::unique_ptr<TVKInnerLibraryImportFilesWeakHelper>(
        QObject *innerLibraryViewController)>;

    // initWithOriginalUrls:withFolderAndCopy:lowercaseAndDecomposedAllowedImportExtensions:
    // andInnerLibraryViewController: — the controller is kept weakly.
    TVKInnerLibraryImportProgressWindowController(
        const QStringList &originalUrls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
        const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions,
        QObject *innerLibraryViewController);
    ~TVKInnerLibraryImportProgressWindowController() override;

    QDialog *window() const override;
    // Starts the run on a background thread and returns at once; called once, after the window
    // was begun as a sheet.
    void startImportProgress() override;
    // Action of Cancel (and of Escape and the close button): "Canceling…", Cancel disabled.
    void cancel();
    bool cancelProgress() const { return m_cancelProgress->load(); }

    quint64 successEndSheetTotalNumberOfFiles() const override { return m_total; }
    quint64 successEndSheetNumberOfAlreadyExistingFiles() const override { return m_existing; }
    QString singleFileErrorString() const override { return m_singleFileErrorString; }
    int forbiddenFolder() const override { return m_forbiddenFolder; }
    QStringList refusedPaths() const override { return m_refusedPaths; }
    QString failureCause() const override { return m_failureCause; }
    quint64 importedFileCount() const override { return m_importedFileCount; }
    TVKInnerLibraryImportLeftOutFiles leftOutFiles() const override { return m_leftOut; }

    QLabel *messageTextField() const { return m_messageTextField; }
    QLabel *countTextField() const { return m_countTextField; }
    QLabel *filenameTextField() const { return m_filenameTextField; }
    TVKKvProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // "/System" 0, "/Applications" 2, "/Library" 1, the real home's "/Library" 3, in this order.
    static QList<ForbiddenFolder> forbiddenFolders();
    // The code of the first forbidden folder that holds `standardizedPath`, or -1.
    static int forbiddenFolderCodeOfPath(const QString &standardizedPath,
                                         const QList<ForbiddenFolder> &folders);
    // The run's collection of the files to import from the chosen ones; `progressBlock` (may be
    // empty) is told the number found so far inside folders. Any thread.
    static Collection collectFileUrls(const QStringList &originalUrls,
                                      const std::optional<QSet<QString>> &allowedExtensions,
                                      const QList<ForbiddenFolder> &forbidden,
                                      const std::atomic<bool> *cancel,
                                      const std::function<void(quint64 count)> &progressBlock);
    // The preparation's "%d%%": done / total rounded, at most 100; nothing for a total of 0.
    static std::optional<QString> percentageText(quint64 done, quint64 total);
    // "10,400 of 20,061", with the locale's grouping: the count of the phases that read the
    // existing items and of the batches.
    static QString countOfTotalText(quint64 done, quint64 total, const QLocale &locale);

    // Tests: the worker that runs make (null: the import worker), the refused folders (nullopt:
    // forbiddenFolders()) and a spinner that ends the sheet after its current step instead of
    // finishing its turn.
    static void setWorkerFactoryForTesting(WorkerFactory factory);
    static void setForbiddenFoldersForTesting(std::optional<QList<ForbiddenFolder>> folders);
    static void setSpinnerStopsImmediatelyForTesting(bool stops);

private:
    struct Run;
    friend struct Run;

    // Main thread: the endings.
    void endWithStoppingSpinner(int endCode);
    void endAtOnce(int endCode);
    void finish(int endCode);
    void releaseTermination();

    QPointer<QDialog> m_window;
    QLabel *m_messageTextField = nullptr;
    QLabel *m_countTextField = nullptr;
    QLabel *m_filenameTextField = nullptr;
    TVKKvProgressIndicator *m_progressIndicator = nullptr;
    QPushButton *m_cancelButton = nullptr;

    QPointer<QObject> m_innerLibraryViewController;
    QStringList m_originalUrls;
    std::optional<TVKFolderAndCopy> m_folderAndCopy;
    std::optional<QSet<QString>> m_lowercaseAndDecomposedAllowedImportExtensions;
    std::shared_ptr<std::atomic<bool>> m_cancelProgress;
    std::shared_ptr<Run> m_run;
    bool m_holdsTermination = false;
    bool m_ended = false;

    quint64 m_total = 0;
    quint64 m_existing = 0;
    QString m_singleFileErrorString;
    int m_forbiddenFolder = -1;
    QStringList m_refusedPaths;
    QString m_failureCause;
    quint64 m_importedFileCount = 0;
    TVKInnerLibraryImportLeftOutFiles m_leftOut;
};
