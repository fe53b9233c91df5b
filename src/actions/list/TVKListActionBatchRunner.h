#pragma once

#include "actions/list/TVKListActionContext.h"
#include "platform/Alert.h"
#include "platform/Error.h"

#include <QPointer>
#include <QSemaphore>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TVKGeneralProgressSheetViewController;

// Runs the list actions' work over a selection in slices, and the work of a run behind a progress
// sheet without Cancel on a library window.
//
// Threads: up to a run's threshold every slice runs on the main thread, each followed at once by
// its changes. Above it the slices run on one background thread while a sheet keeps the user
// out; that thread only reads. Each slice's changes (its `apply`), the sheet's texts, alerts and
// the end reach the main thread in the order the run sends them, each checked against the sheet
// first (work for a sheet that is gone is dropped). The views paint the items on the main thread,
// so they never see an item half changed. From the sheet's start until it ended, the application
// may not quit (TVKAppDelegate::setDisallowTermination), so that a quit cannot close the library
// under the background work.
class TVKListActionBatchRunner final
{
public:
    // What a run behind a sheet reports through; made by runBehindProgressSheet. The loop of a
    // run at or below the threshold gets none, and applies each slice's changes at once.
    class Progress
    {
    public:
        // Sets the sheet's text (and shows it), on the main thread.
        void setText(const QString &text);
        // Runs `apply` (if any), then sets the text, in one send to the main thread.
        void applyAndSetText(std::function<void()> apply, const QString &text);
        // Runs `work` on the main thread after what was sent before; dropped when the sheet is
        // gone by then.
        void onMainThread(std::function<void()> work);

        // Sends to the main thread wait while this many are not done yet (a second at most),
        // so that the main thread is never handed a long backlog to work through in one go: it
        // stays free to paint and to answer the user between slices.
        static constexpr int kMaximumPending = 8;

    private:
        friend class TVKListActionBatchRunner;
        static void showText(const QPointer<TVKGeneralProgressSheetViewController> &sheet,
                             const QString &text);
        QPointer<TVKGeneralProgressSheetViewController> m_sheet;
        std::shared_ptr<QSemaphore> m_pending;
    };

    // One slice of a loop, by position: elements [start, start + length).
    using Slice = std::function<bool(std::size_t start, std::size_t length,
                                     std::function<void()> *apply, platform::Error *error)>;

    // The batch loop: full slices of `batchSize`, then the rest (possibly none), texts of
    // `title` with counts before the first and after each slice when there is a `progress`. A
    // failing slice logs `failurePrefix` with its error and "failure (1)" (a full slice) or
    // "failure (2)" (the rest), and ends the loop with false: later slices do not run. A slice's
    // `apply` runs also when the slice failed, so that its changes up to its failure stay.
    // `failure`, when given, receives the failing slice's error.
    static bool runBatchLoop(std::size_t count, std::size_t batchSize, const QString &title,
                             const Slice &slice, Progress *progress, const QString &failurePrefix,
                             platform::Error *failure = nullptr);

    // Begins a TVKGeneralProgressSheetViewController of `contentSize` on `window` (Cancel
    // hidden, spinner turning, quitting held), runs `work` on a background thread and then ends
    // the sheet through its spinner's graceful stop; `ended` runs on the main thread once the
    // sheet has ended and quitting is allowed again. `window` must show no sheet (the callers
    // check: one sheet at a time). Nothing of the run survives the window: when it goes first,
    // `ended` does not run.
    // `widestText`, when given, is the widest text the run will show: the sheet is made wide
    // enough for it from the start.
    static void runBehindProgressSheet(QWidget *window, QSize contentSize,
                                       std::function<void(Progress &progress)> work,
                                       std::function<void()> ended,
                                       const QString &widestText = QString());

    // runBatchesOverItems:batchOperation:batchSize:sheetThreshold:title:completion: on the list's
    // window (see TVKListActionContext). Without a window, or with a sheet on it, logs "WARNING:
    // No window, or sheet on window. Should never happen.", shows the generic alert and runs
    // nothing, not even `completion`. A failed run says what stopped in which library and why
    // (the failing slice's error: a full disk, a library that cannot be written...), then
    // `completion` runs.
    static void runBatchesOverItems(QWidget *window, std::vector<TVKItem *> items,
                                    TVKBatchOperation operation, std::size_t batchSize,
                                    std::size_t sheetThreshold, const QString &title,
                                    std::function<void()> completion);

    // The alert of a failed run of `title` ("Refreshing file system attributes…") in the library
    // named `libraryName`.
    static platform::Alert failedRunAlert(const QString &title, const QString &libraryName,
                                          const platform::Error &error);

    // "%@ (%@ of %@)": the title, then the counts in the user's locale (grouping separators).
    static QString progressText(const QString &title, quint64 done, quint64 total);

    // The size of the batch runner's sheet, and of the deletion's.
    static constexpr QSize kBatchSheetSize{400, 62};

    // Tests: `observer` is told each progress text as the sheet shows it (main thread); null ends
    // that.
    static void setProgressTextObserverForTesting(std::function<void(const QString &)> observer);
    // Holds (true) or releases (false) the application's termination for work on the library's
    // items, as a run behind a sheet does; other list actions that work behind a sheet use it too.
    static void setDisallowTermination(bool disallow);

    // Tests: the holds on termination of the sheets of list actions go to `hold` instead of the
    // application delegate (true: disallow, false: allow again); null ends that.
    static void setTerminationHoldForTesting(std::function<void(bool disallow)> hold);
};
