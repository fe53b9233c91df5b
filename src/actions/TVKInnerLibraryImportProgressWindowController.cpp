#include "actions/TVKInnerLibraryImportProgressWindowController.h"

#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "services/TVKRefusedLocationText.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSemaphore>

#include <cmath>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

TVKInnerLibraryImportProgressWindowController::WorkerFactory &workerFactory()
{
    static TVKInnerLibraryImportProgressWindowController::WorkerFactory factory;
    return factory;
}

std::optional<QList<TVKInnerLibraryImportProgressWindowController::ForbiddenFolder>> &
forbiddenFoldersForTesting()
{
    static std::optional<QList<TVKInnerLibraryImportProgressWindowController::ForbiddenFolder>>
        folders;
    return folders;
}

std::atomic<bool> g_spinnerStopsImmediately{false};

// `path` when it lies in one of the kernel's virtual file systems, else the place a symbolic
// link at `path` leads to when that does; empty otherwise.
QString virtualFileSystemPathOf(const QString &path)
{
    if (path.isEmpty()) {
        return {};
    }
    if (platform::RefusedLocations::isVirtualFileSystemPath(path)) {
        return path;
    }
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && platform::RefusedLocations::isVirtualFileSystemPath(resolved)) {
        return platform::Paths::standardizedPath(resolved);
    }
    return {};
}

using LeftOutReason = FileManagerTVKEnumerate::LeftOutReason;

// Why a chosen path at which nothing can be read is left out, when the user should hear of it: a
// symbolic link whose file is gone, or a name that was not valid UTF-8 (the chooser and a drop
// hand over names decoded with U+FFFD for their bad bytes, and such a path names nothing). None
// for a file that is simply gone.
std::optional<LeftOutReason> leftOutReasonOfMissing(const QString &path)
{
    const std::optional<platform::FileFacts> link
        = platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, nullptr);
    if (link && link->isSymbolicLink()) {
        return LeftOutReason::BrokenSymbolicLink;
    }
    if (!link && path.contains(QChar::ReplacementCharacter)) {
        return LeftOutReason::NameNotUtf8;
    }
    return std::nullopt;
}

// Progress texts go to the sheet at most this often; the phase texts and the last value of a
// phase always go.
constexpr qint64 kUpdateIntervalMilliseconds = 250;

// The sheet: Escape and the window manager's close (both reject()) act as Cancel.
class ImportProgressWindow final : public QDialog
{
public:
    explicit ImportProgressWindow(std::function<void()> onReject) : m_onReject(std::move(onReject))
    {
    }
    void reject() override
    {
        if (m_onReject) {
            m_onReject();
        }
    }

private:
    std::function<void()> m_onReject;
};

// What a failed or refused run leaves for the starter's alert.
struct RunFailure
{
    QString singleFileError;
    int forbiddenFolder = -1;
    QStringList refusedPaths;
    // Why the run stopped, when the cause lies outside the program.
    QString cause;
};

} // namespace

// The run's state, shared by the controller (main thread) and the run's thread.
struct TVKInnerLibraryImportProgressWindowController::Run
{
    QPointer<TVKInnerLibraryImportProgressWindowController> controller;
    QStringList originalUrls;
    std::optional<TVKFolderAndCopy> folderAndCopy;
    std::optional<QSet<QString>> allowedExtensions;
    QList<ForbiddenFolder> forbidden;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::unique_ptr<TVKInnerLibraryImportFilesWeakHelper> worker;
    QSemaphore finished;
    QElapsedTimer sinceUpdate;
    QLocale locale;

    bool canceled() const { return cancel->load(); }

    // Sends `change` to the controller on the main queue, in order.
    void onMain(std::function<void(TVKInnerLibraryImportProgressWindowController *)> change)
    {
        platform::Dispatch::mainAsync([guard = controller, change = std::move(change)] {
            if (guard) {
                change(guard.data());
            }
        });
    }
    void showTexts(const std::optional<QString> &message, const std::optional<QString> &count,
                   const std::optional<QString> &filename)
    {
        sinceUpdate.start();
        onMain([message, count, filename](TVKInnerLibraryImportProgressWindowController *c) {
            if (message) {
                c->m_messageTextField->setText(*message);
            }
            if (count) {
                c->m_countTextField->setText(*count);
            }
            if (filename) {
                c->m_filenameTextField->setText(*filename);
            }
        });
    }
    // A progress text: dropped when one went less than the interval ago, unless it is the last.
    void showProgress(const QString &count, bool last)
    {
        if (!last && sinceUpdate.isValid() && sinceUpdate.elapsed() < kUpdateIntervalMilliseconds) {
            return;
        }
        showTexts(std::nullopt, count, std::nullopt);
    }
    QString number(quint64 value) const { return locale.toString(qulonglong(value)); }
    std::function<void(quint64, quint64)> countOfTotal(const QString &suffix)
    {
        return [this, suffix](quint64 done, quint64 total) {
            if (total > 0) {
                showProgress(countOfTotalText(done, total, locale) + suffix, done >= total);
            }
        };
    }

    void endCancelled()
    {
        onMain([](TVKInnerLibraryImportProgressWindowController *c) {
            c->m_countTextField->clear();
            c->m_filenameTextField->clear();
            c->endWithStoppingSpinner(TVKInnerLibraryImportFilesHelper::Cancelled);
        });
    }
    void endFailed(int code, RunFailure failure = {})
    {
        const quint64 imported = worker ? worker->importedFileCount() : 0;
        onMain([code, failure = std::move(failure), total = collectedTotal,
                imported](TVKInnerLibraryImportProgressWindowController *c) {
            c->m_singleFileErrorString = failure.singleFileError;
            c->m_forbiddenFolder = failure.forbiddenFolder;
            c->m_refusedPaths = failure.refusedPaths;
            c->m_failureCause = failure.cause;
            c->m_total = total;
            c->m_importedFileCount = imported;
            c->endAtOnce(code);
        });
    }
    // A failure of the library's own files, told by its cause when that lies outside the
    // program (a full disk, a library that cannot be written).
    void endFailedInLibrary(const platform::Error &error)
    {
        RunFailure failure;
        failure.cause = ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Write);
        endFailed(TVKInnerLibraryImportFilesHelper::Failed, std::move(failure));
    }
    // The worker holds both files open from its fourth step on.
    void finalizeWorker()
    {
        platform::Error error;
        if (!worker->finalizeFileImportationWithError(&error)) {
            QLM_ERROR(u"Unable to finalize import files helper. Error: "_s + error.description());
        }
    }

    // Appends the chosen files to import to `urls`; false when the run ended meanwhile.
    bool collect(QStringList *urls);
    void run();

    quint64 collectedTotal = 0;
    TVKInnerLibraryImportLeftOutFiles leftOut;
};

bool TVKInnerLibraryImportProgressWindowController::Run::collect(QStringList *urls)
{
    Collection collection
        = collectFileUrls(originalUrls, allowedExtensions, forbidden, cancel.get(),
                          [this](quint64 count) { showProgress(number(count), false); });
    leftOut = std::move(collection.leftOut);
    switch (collection.endCode) {
    case TVKInnerLibraryImportFilesHelper::Succeeded:
        *urls = std::move(collection.urls);
        collectedTotal = quint64(urls->size());
        return true;
    case TVKInnerLibraryImportFilesHelper::Cancelled:
        // The worker's files are closed before the sheet may end.
        finalizeWorker();
        endCancelled();
        return false;
    default:
        finalizeWorker();
        RunFailure failure;
        failure.forbiddenFolder = collection.forbiddenFolder;
        failure.refusedPaths = collection.refusedPaths;
        failure.cause = collection.failureCause;
        endFailed(collection.endCode, std::move(failure));
        return false;
    }
}

TVKInnerLibraryImportProgressWindowController::Collection
TVKInnerLibraryImportProgressWindowController::collectFileUrls(
    const QStringList &originalUrls, const std::optional<QSet<QString>> &allowedExtensions,
    const QList<ForbiddenFolder> &forbidden, const std::atomic<bool> *cancel,
    const std::function<void(quint64 count)> &progressBlock)
{
    using Helper = TVKInnerLibraryImportFilesHelper;
    Collection collection;
    const auto canceled = [cancel] { return cancel && cancel->load(); };
    const auto ended
        = [&collection](int endCode, int forbiddenFolder = -1, QStringList refusedPaths = {}) {
              collection.endCode = endCode;
              collection.urls.clear();
              collection.forbiddenFolder = forbiddenFolder;
              collection.refusedPaths = std::move(refusedPaths);
              return collection;
          };
    QStringList *urls = &collection.urls;
    QSet<QString> paths;
    QStringList skipFolders;
    for (const ForbiddenFolder &folder : forbidden) {
        skipFolders.append(folder.prefix);
    }
    const QSet<QString> *allowed = allowedExtensions ? &*allowedExtensions : nullptr;
    for (const QString &url : originalUrls) {
        if (canceled()) {
            return ended(Helper::Cancelled);
        }
        const QString path = platform::Paths::standardizedPath(url);
        if (path.isEmpty()) {
            continue;
        }
        // The kernel's views of itself never end or block when read: a chosen file in them (or
        // a link to one) refuses the run as a file in the system's folders does, and the alert
        // names every such file that was chosen, so that none of them is left out unsaid.
        if (!virtualFileSystemPathOf(path).isEmpty()) {
            QStringList refused;
            for (const QString &chosen : originalUrls) {
                const QString inside
                    = virtualFileSystemPathOf(platform::Paths::standardizedPath(chosen));
                if (!inside.isEmpty() && !refused.contains(inside)) {
                    refused.append(inside);
                }
            }
            QLM_ERROR(u"In forbidden folder: "_s + refused.join(u", "_s));
            return ended(Helper::Refused, -1, refused);
        }
        // Only regular files, packages and folders: a FIFO would block a copy or a preview for
        // ever. What is left out is told, unless it is simply gone.
        const std::optional<platform::FileFacts> facts
            = platform::FileSystem::facts(path, platform::FileSystem::Links::Follow, nullptr);
        if (!facts) {
            if (const std::optional<LeftOutReason> reason = leftOutReasonOfMissing(path)) {
                collection.leftOut.add(path, *reason);
            }
            continue;
        }
        if (const std::optional<LeftOutReason> reason
            = FileManagerTVKEnumerate::leftOutReasonOfType(*facts)) {
            collection.leftOut.add(path, *reason);
            continue;
        }
        if (!(facts->isRegular() || facts->isDirectory())) {
            continue;
        }
        if (facts->isRegular() || platform::FileSystem::hasPackageExtension(path)) {
            if (paths.contains(path)) {
                continue;
            }
            const QString extension = FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(
                platform::FileSystem::pathExtension(path));
            const int code = forbiddenFolderCodeOfPath(path, forbidden);
            if (code >= 0) {
                return ended(Helper::Refused, code);
            }
            if (!allowed || allowed->contains(extension)) {
                urls->append(path);
                paths.insert(path);
            }
            continue;
        }
        int refusedCode = -1;
        const quint64 before = quint64(urls->size());
        platform::Error error;
        const std::optional<QStringList> found = FileManagerTVKEnumerate::allFileUrlsInFolder(
            path, &paths, &skipFolders, allowed,
            [&forbidden, &refusedCode](const QString &file) {
                const int code
                    = forbiddenFolderCodeOfPath(platform::Paths::standardizedPath(file), forbidden);
                if (code < 0) {
                    return true;
                }
                refusedCode = code;
                QLM_ERROR(u"In forbidden folder: "_s + file);
                return false;
            },
            [&progressBlock, before](quint64 count, const QString &) {
                if (progressBlock) {
                    progressBlock(before + count);
                }
            },
            cancel, &error,
            [&collection](const QString &displayPath, LeftOutReason reason) {
                collection.leftOut.add(displayPath, reason);
            });
        if (!found) {
            if (ErrorCustom::isSpecificWithCode(error,
                                                ErrorCustom::SpecificCode::EnumerationStopped)) {
                return ended(Helper::Refused, refusedCode);
            }
            QLM_ERROR(u"Error occurred when traversing folder: %1\nError: %2"_s.arg(
                path, error.description()));
            collection.failureCause = ErrorCustom::causeSentence(
                error, u"folder "_s + AlertCustom::quoted(path), ErrorCustom::Access::Read);
            return ended(Helper::Failed);
        }
        if (canceled()) {
            return ended(Helper::Cancelled);
        }
        for (const QString &file : *found) {
            const QString standardized = platform::Paths::standardizedPath(file);
            if (!paths.contains(standardized)) {
                urls->append(standardized);
                paths.insert(standardized);
            }
        }
    }
    return collection;
}

void TVKInnerLibraryImportProgressWindowController::Run::run()
{
    using Helper = TVKInnerLibraryImportFilesHelper;
    platform::Error error;

    showTexts(u"Preparing for import…"_s, u"0%"_s, QString());
    if (!worker->prepareFileImportationWithFolderAndCopy(
            folderAndCopy,
            [this](quint64 done, quint64 total) {
                if (const std::optional<QString> text = percentageText(done, total)) {
                    showProgress(*text, done >= total);
                }
            },
            cancel.get(), &error)) {
        QLM_ERROR(u"Import preparation failed. Error: "_s + error.description());
        endFailedInLibrary(error);
        return;
    }
    if (canceled()) {
        endCancelled();
        return;
    }
    showTexts(std::nullopt, u"100%"_s, std::nullopt);

    // Collected before the known items' paths are read, so that the read looks for these alone.
    showTexts(u"Collecting files to import…"_s, QString(), std::nullopt);
    QStringList urls;
    if (!collect(&urls)) {
        return;
    }
    if (canceled()) {
        finalizeWorker();
        endCancelled();
        return;
    }
    worker->lookOnlyForPaths(urls);
    showTexts(u"Obtaining paths of existing items…"_s, QString(), QString());
    if (!worker->prepareForRefreshingPathsOfExistingItemsWithProgressBlock(
            countOfTotal(u" (1/2)"_s), cancel.get(), &error)) {
        QLM_ERROR(u"Prepare for refreshing failed. Error: "_s + error.description());
        endFailedInLibrary(error);
        return;
    }
    if (canceled()) {
        endCancelled();
        return;
    }
    worker->refreshPathsOfExistingItemsWithProgressBlock(countOfTotal(u" (2/2)"_s), cancel.get());
    if (canceled()) {
        endCancelled();
        return;
    }
    if (!worker->finishPreparationWithError(&error)) {
        QLM_ERROR(u"unable to finish preparation. Error: "_s + error.description());
        endFailedInLibrary(error);
        return;
    }
    if (canceled()) {
        finalizeWorker();
        endCancelled();
        return;
    }

    showTexts(u"Importing files…"_s, QString(), QString());
    const qsizetype total = urls.size();
    const qsizetype fullBatches = total / kBatchSize;
    quint64 existing = 0;
    quint64 processed = 0;
    for (qsizetype batch = 0; batch <= fullBatches; ++batch) {
        if (canceled()) {
            finalizeWorker();
            endCancelled();
            return;
        }
        const QStringList files = urls.mid(batch * kBatchSize, kBatchSize);
        if (files.isEmpty()) {
            continue;
        }
        quint64 existingInBatch = 0;
        QString fileError;
        if (!worker->importFileUrls(files, &existingInBatch, &error, &fileError)) {
            QLM_ERROR(u"Unable to import files. Error: "_s + error.description());
            QLM_ERROR(u"Unable to import."_s);
            finalizeWorker();
            if (!fileError.isEmpty()) {
                // The worker's message names the cause where it lies outside the program.
                RunFailure failure;
                failure.singleFileError = fileError;
                failure.cause = ErrorCustom::isCauseOutsideProgram(error) ? fileError : QString();
                endFailed(Helper::FailedOnOneFile, std::move(failure));
            } else {
                endFailedInLibrary(error);
            }
            return;
        }
        existing += existingInBatch;
        processed += quint64(files.size());
        const bool last = batch == fullBatches || processed == quint64(total);
        if (last || !sinceUpdate.isValid()
            || sinceUpdate.elapsed() >= kUpdateIntervalMilliseconds) {
            showTexts(std::nullopt, countOfTotalText(processed, quint64(total), locale),
                      platform::FileSystem::lastPathComponent(files.last()));
        }
    }

    showTexts(u"Finalizing import…"_s, QString(), QString());
    if (!worker->finalizeFileImportationWithError(&error)) {
        QLM_ERROR(u"Unable to finalize importation. Error: "_s + error.description());
        endFailedInLibrary(error);
        return;
    }
    onMain([total = quint64(total), existing, imported = worker->importedFileCount(),
            leftOut = leftOut](TVKInnerLibraryImportProgressWindowController *c) {
        c->m_messageTextField->setText(u"Import complete"_s);
        c->m_countTextField->clear();
        c->m_filenameTextField->clear();
        c->m_cancelButton->setEnabled(false);
        c->m_total = total;
        c->m_existing = existing;
        c->m_importedFileCount = imported;
        c->m_leftOut = leftOut;
        c->endWithStoppingSpinner(Helper::Succeeded);
    });
}

TVKInnerLibraryImportProgressWindowController::TVKInnerLibraryImportProgressWindowController(
    const QStringList &originalUrls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
    const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions,
    QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
    , m_originalUrls(originalUrls)
    , m_folderAndCopy(folderAndCopy)
    , m_lowercaseAndDecomposedAllowedImportExtensions(lowercaseAndDecomposedAllowedImportExtensions)
    , m_cancelProgress(std::make_shared<std::atomic<bool>>(false))
{
    auto *window = new ImportProgressWindow([this] { cancel(); });
    m_window = window;
    window->setObjectName(u"ImportProgressWindow"_s);
    window->setWindowTitle(u"Import"_s);
    auto *layout = new QGridLayout(window);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(6);
    m_progressIndicator = new TVKKvProgressIndicator(window);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setFixedSize(32, 32);
    layout->addWidget(m_progressIndicator, 0, 0, 2, 1, Qt::AlignTop);
    m_messageTextField = new QLabel(window);
    m_messageTextField->setObjectName(u"messageTextField"_s);
    QFont bold = m_messageTextField->font();
    bold.setBold(true);
    m_messageTextField->setFont(bold);
    m_countTextField = new QLabel(window);
    m_countTextField->setObjectName(u"countTextField"_s);
    m_countTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_filenameTextField = new QLabel(window);
    m_filenameTextField->setObjectName(u"filenameTextField"_s);
    // A long name is cut, not a reason for the sheet to grow.
    m_filenameTextField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel *label : {m_messageTextField, m_countTextField, m_filenameTextField}) {
        label->setTextFormat(Qt::PlainText);
    }
    layout->addWidget(m_messageTextField, 0, 1);
    layout->addWidget(m_countTextField, 0, 2);
    layout->addWidget(m_filenameTextField, 1, 1, 1, 2);
    m_cancelButton = new QPushButton(u"Cancel"_s, window);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    m_cancelButton->setAutoDefault(false);
    layout->addWidget(m_cancelButton, 2, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(1, 280);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &TVKInnerLibraryImportProgressWindowController::cancel);
}

TVKInnerLibraryImportProgressWindowController::~TVKInnerLibraryImportProgressWindowController()
{
    // The run must not outlive what it reports to: stop it at its next check and wait.
    m_cancelProgress->store(true);
    if (m_run) {
        m_run->finished.acquire();
    }
    releaseTermination();
    delete m_window.data();
}

QDialog *TVKInnerLibraryImportProgressWindowController::window() const
{
    return m_window.data();
}

void TVKInnerLibraryImportProgressWindowController::setWorkerFactoryForTesting(
    WorkerFactory factory)
{
    workerFactory() = std::move(factory);
}

void TVKInnerLibraryImportProgressWindowController::setForbiddenFoldersForTesting(
    std::optional<QList<ForbiddenFolder>> folders)
{
    forbiddenFoldersForTesting() = std::move(folders);
}

void TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(bool stops)
{
    g_spinnerStopsImmediately = stops;
}

QList<TVKInnerLibraryImportProgressWindowController::ForbiddenFolder>
TVKInnerLibraryImportProgressWindowController::forbiddenFolders()
{
    QList<ForbiddenFolder> folders;
    for (const QString &prefix : platform::RefusedLocations::systemPrefixes()) {
        folders.append({prefix, TVKRefusedLocationText::systemFolderCode(prefix)});
    }
    return folders;
}

int TVKInnerLibraryImportProgressWindowController::forbiddenFolderCodeOfPath(
    const QString &standardizedPath, const QList<ForbiddenFolder> &folders)
{
    for (const ForbiddenFolder &folder : folders) {
        if (standardizedPath.startsWith(folder.prefix)) {
            return folder.code;
        }
    }
    return -1;
}

QString TVKInnerLibraryImportProgressWindowController::countOfTotalText(quint64 done, quint64 total,
                                                                        const QLocale &locale)
{
    return locale.toString(qulonglong(done)) + u" of "_s + locale.toString(qulonglong(total));
}

std::optional<QString> TVKInnerLibraryImportProgressWindowController::percentageText(quint64 done,
                                                                                     quint64 total)
{
    if (total == 0) {
        return std::nullopt;
    }
    const auto percent
        = static_cast<int>(std::min(100.0, double(done) / double(total) * 100.0 + 0.5));
    return QString::number(percent) + u'%';
}

void TVKInnerLibraryImportProgressWindowController::startImportProgress()
{
    QLM_ASSERT(!m_run, u"one run per sheet"_s);
    if (TVKAppLevelTerminationHolder *delegate = TVKAppLevelTerminationHolder::sharedHolder()) {
        delegate->setDisallowTermination(true);
        m_holdsTermination = true;
    }
    m_progressIndicator->show();
    m_progressIndicator->startAnimation();
    for (QLabel *label : {m_messageTextField, m_countTextField, m_filenameTextField}) {
        label->clear();
        label->show();
    }
    m_cancelButton->setEnabled(true);

    m_run = std::make_shared<Run>();
    m_run->controller = this;
    m_run->originalUrls = m_originalUrls;
    m_run->folderAndCopy = m_folderAndCopy;
    m_run->allowedExtensions = m_lowercaseAndDecomposedAllowedImportExtensions;
    m_run->forbidden = forbiddenFoldersForTesting().value_or(forbiddenFolders());
    m_run->cancel = m_cancelProgress;
    m_run->worker = workerFactory() ? workerFactory()(m_innerLibraryViewController.data())
                                    : std::make_unique<TVKInnerLibraryImportFilesWeakHelper>(
                                        m_innerLibraryViewController.data());
    QLM_ASSERT(m_run->worker != nullptr, u"non-nil helper expected"_s);
    platform::Dispatch::globalAsync([run = m_run] {
        run->run();
        // The worker's files are closed on every way out; drop it on this thread.
        run->worker.reset();
        run->finished.release();
    });
}

void TVKInnerLibraryImportProgressWindowController::cancel()
{
    if (m_ended || !m_cancelButton->isEnabled()) {
        return;
    }
    m_messageTextField->setText(u"Canceling…"_s);
    m_countTextField->clear();
    m_filenameTextField->clear();
    m_cancelButton->setEnabled(false);
    m_cancelProgress->store(true);
}

void TVKInnerLibraryImportProgressWindowController::endWithStoppingSpinner(int endCode)
{
    const QPointer<TVKInnerLibraryImportProgressWindowController> guard(this);
    m_progressIndicator->stopAnimationWithBlock([guard, endCode] {
        if (guard) {
            guard->finish(endCode);
        }
    });
    if (g_spinnerStopsImmediately) {
        // The block still runs, after the current step instead of the end of a turn.
        m_progressIndicator->stopAnimationImmediately();
    }
}

void TVKInnerLibraryImportProgressWindowController::endAtOnce(int endCode)
{
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_messageTextField, m_countTextField, m_filenameTextField,
                                          m_progressIndicator, m_cancelButton}) {
        widget->hide();
    }
    m_progressIndicator->stopAnimationWithBlock({});
    finish(endCode);
}

void TVKInnerLibraryImportProgressWindowController::finish(int endCode)
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    releaseTermination();
    if (m_window) {
        m_window->done(endCode);
    }
}

void TVKInnerLibraryImportProgressWindowController::releaseTermination()
{
    if (!m_holdsTermination) {
        return;
    }
    m_holdsTermination = false;
    if (TVKAppLevelTerminationHolder *delegate = TVKAppLevelTerminationHolder::sharedHolder()) {
        delegate->setDisallowTermination(false);
    }
}
