/*
 * Runs an operation over a list in slices: directly on the caller's thread for a short list, or on
 * another thread behind a progress sheet for a long one. Either way the slicing loop stops at the
 * first slice that fails. On the sheet route, the slices' changes and the progress texts are
 * posted to the main thread, with a semaphore limiting how many wait there. The end of the sheet
 * lifts the hold on termination and then calls the completion, so it comes last.
 */
#include "actions/list/TVKListActionBatchRunner.h"

#include "controls/TVKKvProgressIndicator.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "storage/AlertCustom.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;

namespace {

std::function<void(const QString &)> &progressTextObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

std::function<void(bool disallow)> &terminationHoldForTesting()
{
    static std::function<void(bool disallow)> hold;
    return hold;
}

// Holds the application's termination while it lives. A child of the sheet: released when the
// sheet ends, and also when the sheet goes without ending (its window closed under it).
class TerminationHold final : public QObject
{
public:
    explicit TerminationHold(QObject *parent) : QObject(parent)
    {
        TVKListActionBatchRunner::setDisallowTermination(true);
    }
    ~TerminationHold() override { TVKListActionBatchRunner::setDisallowTermination(false); }
};

} // namespace

void TVKListActionBatchRunner::Progress::setText(const QString &text)
{
    onMainThread([sheet = m_sheet, text] { showText(sheet, text); });
}

void TVKListActionBatchRunner::Progress::applyAndSetText(std::function<void()> apply,
                                                         const QString &text)
{
    // Both steps share one posted block, so the text never counts items whose changes are not
    // applied yet.
    onMainThread([sheet = m_sheet, apply = std::move(apply), text] {
        if (apply) {
            apply();
        }
        showText(sheet, text);
    });
}

void TVKListActionBatchRunner::Progress::showText(
    const QPointer<TVKGeneralProgressSheetViewController> &sheet, const QString &text)
{
    if (sheet) {
        sheet->setText(text);
        sheet->textField()->show();
    }
    if (progressTextObserver()) {
        progressTextObserver()(text);
    }
}

void TVKListActionBatchRunner::Progress::onMainThread(std::function<void()> work)
{
    // Bounded, so that a main thread that no longer turns (the program ending) cannot hold the
    // run's thread for ever; a send after the wait ran out only raises the bound.
    if (m_pending) {
        // Takes one permit per posted block. When all are out, the run's thread waits here for up
        // to 1000 ms until the main thread starts a block, which keeps a fast run from flooding
        // it.
        m_pending->tryAcquire(1, 1000);
    }
    // The pointer is copied here, on the run's thread, and read only on the main thread.
    platform::Dispatch::mainAsync([sheet = m_sheet, pending = m_pending, work = std::move(work)] {
        // The permit goes back before the work and whether or not the sheet still exists, so work
        // that opens a nested event loop, such as the failure alert, does not hold one meanwhile.
        if (pending) {
            pending->release();
        }
        // Work runs only while the sheet lives, so a posted block may use the sheet pointer at its
        // start without a test of its own.
        if (sheet) {
            work();
        }
    });
}

platform::Alert TVKListActionBatchRunner::failedRunAlert(const QString &title,
                                                         const QString &libraryName,
                                                         const platform::Error &error)
{
    QString what = title;
    // Drops a trailing ellipsis so that the title can begin a sentence: "Renaming…" becomes
    // "Renaming did not finish in" and the library.
    if (what.endsWith(u'\u2026')) {
        what.chop(1);
    }
    AlertCustom::Failure failure;
    failure.message = u"%1 did not finish in %2."_s.arg(what, AlertCustom::theLibrary(libraryName));
    failure.error = error;
    failure.advice = u"The items done before it keep what was done; the others are as they were."_s;
    return AlertCustom::rawFailureAlert(failure);
}

QString TVKListActionBatchRunner::progressText(const QString &title, quint64 done, quint64 total)
{
    // The locale groups the digits: in US English, 1200 and 5000 give "(1,200 of 5,000)" after the
    // title.
    const QLocale locale;
    return title + u" ("_s + locale.toString(done) + u" of "_s + locale.toString(total) + u')';
}

void TVKListActionBatchRunner::setDisallowTermination(bool disallow)
{
    // A hook set by a test replaces the application's holder entirely; with neither present the
    // call does nothing.
    if (terminationHoldForTesting()) {
        terminationHoldForTesting()(disallow);
    } else if (TVKAppLevelTerminationHolder *delegate
               = TVKAppLevelTerminationHolder::sharedHolder()) {
        delegate->setDisallowTermination(disallow);
    }
}

void TVKListActionBatchRunner::setTerminationHoldForTesting(std::function<void(bool disallow)> hold)
{
    terminationHoldForTesting() = std::move(hold);
}

void TVKListActionBatchRunner::setProgressTextObserverForTesting(
    std::function<void(const QString &)> observer)
{
    progressTextObserver() = std::move(observer);
}

// Cuts the count into full slices and one shorter rest. With 250 items and a batch size of 100,
// the slices start at 0, 100 and 200, the last being 50 long, and the texts show 0, 100, 200 and
// 250. Returns false at the first failed slice, with its error in the failure argument, and the
// later slices are not started.
bool TVKListActionBatchRunner::runBatchLoop(std::size_t count, std::size_t batchSize,
                                            const QString &title, const Slice &slice,
                                            Progress *progress, const QString &failurePrefix,
                                            platform::Error *failure)
{
    // A batch size of 0 counts as 1, which keeps the division below defined.
    const std::size_t size = std::max<std::size_t>(batchSize, 1);
    const std::size_t fullBatches = count / size;
    const std::size_t remainder = count % size;
    if (progress) {
        progress->setText(progressText(title, 0, count));
    }
    // A full slice's changes and the text that follows them reach the main thread in one go; the
    // rest is followed by the final text below.
    const auto runSlice = [&](std::size_t start, std::size_t length, bool followedByText) {
        // When the count divides evenly there is no rest, and the operation is not called for an
        // empty range.
        if (length == 0) {
            return true;
        }
        std::function<void()> apply;
        platform::Error error;
        const bool succeeded = slice(start, length, &apply, &error);
        // A failed slice may still hand back changes. They are applied all the same, so that what
        // it did before the error gets recorded, but no text follows, since the slice was not
        // completed.
        if (!succeeded || !followedByText) {
            if (apply) {
                if (progress) {
                    progress->onMainThread(std::move(apply));
                } else {
                    apply();
                }
            }
            if (!succeeded) {
                QLM_ERROR(failurePrefix + error.description());
                platform::setError(failure, error);
            }
            return succeeded;
        }
        if (progress) {
            progress->applyAndSetText(std::move(apply), progressText(title, start + length, count));
        } else if (apply) {
            apply();
        }
        return true;
    };
    // Indexes are multiples of the slice size, so the rest after the loop starts exactly where the
    // last full slice ended.
    for (std::size_t i = 0; i < fullBatches; ++i) {
        if (!runSlice(i * size, size, true)) {
            QLM_ERROR(u"failure (1)"_s);
            return false;
        }
    }
    if (!runSlice(fullBatches * size, remainder, false)) {
        QLM_ERROR(u"failure (2)"_s);
        return false;
    }
    if (progress) {
        progress->setText(progressText(title, count, count));
    }
    return true;
}

void TVKListActionBatchRunner::runBehindProgressSheet(QWidget *window, QSize contentSize,
                                                      std::function<void(Progress &progress)> work,
                                                      std::function<void()> ended,
                                                      const QString &widestText)
{
    auto *sheet = new TVKGeneralProgressSheetViewController(window);
    sheet->resize(contentSize);
    sheet->cancelButton()->hide();
    if (!widestText.isEmpty()) {
        sheet->reserveWidthForText(widestText);
    }
    // The sheet owns the hold as its parent. The guarded pointer turns null if the sheet is
    // destroyed first, and the delete in the handler below then does nothing.
    QPointer<TerminationHold> hold = new TerminationHold(sheet);
    QPointer<TVKGeneralProgressSheetViewController> guard(sheet);
    platform::widgets::Sheet::begin(window, sheet, [guard, hold, ended = std::move(ended)](int) {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
        // Deleted here rather than with the sheet, whose deletion is deferred, so termination is
        // already allowed again when the completion runs.
        delete hold.data();
        if (ended) {
            ended();
        }
    });
    sheet->progressIndicator()->show();
    sheet->progressIndicator()->startAnimation();

    // Shared by the run's thread and its final block. Its sheet and semaphore must be set before
    // the work is dispatched, because the other thread reads them without a lock.
    auto progress = std::make_shared<Progress>();
    progress->m_sheet = guard;
    progress->m_pending = std::make_shared<QSemaphore>(Progress::kMaximumPending);
    platform::Dispatch::globalAsync([progress, work = std::move(work)] {
        work(*progress);
        // Posted after everything the work posted, so the sheet ends behind the last changes and
        // texts as long as the main thread takes blocks in order.
        progress->onMainThread([sheet = progress->m_sheet] {
            sheet->progressIndicator()->stopAnimationWithBlock([sheet] {
                // The indicator may call back later, when the sheet could be gone, hence the
                // second test. Ending the sheet leads to the handler given to it above.
                if (sheet) {
                    sheet->done(0);
                }
            });
        });
    });
}

void TVKListActionBatchRunner::runBatchesOverItems(QWidget *window, std::vector<TVKItem *> items,
                                                   TVKBatchOperation operation,
                                                   std::size_t batchSize,
                                                   std::size_t sheetThreshold, const QString &title,
                                                   std::function<void()> completion)
{
    // The window must exist and have no sheet attached. Otherwise nothing runs and the completion
    // is not called.
    if (!window || platform::widgets::Sheet::hasAttachedSheet(window)) {
        QLM_ERROR(u"WARNING: No window, or sheet on window. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // Must be read before the next statement moves the items away.
    const std::size_t count = items.size();
    // The spans given to the operation point into this vector. Every copy of the slice function
    // shares ownership of it, so it outlives this call while the other thread works.
    auto shared = std::make_shared<const std::vector<TVKItem *>>(std::move(items));
    const Slice slice = [shared, operation = std::move(operation)](
                            std::size_t start, std::size_t length, std::function<void()> *apply,
                            platform::Error *error) {
        return operation(std::span<TVKItem *const>(*shared).subspan(start, length), apply, error);
    };
    const QString failurePrefix = u"Unable to run block. Error: "_s;
    // Read here because the run's thread, which builds the failure alert, must not touch widgets.
    const QString libraryName = window->windowTitle();
    // A count equal to the threshold still runs directly: with a threshold of 100, 101 items are
    // the first to get the sheet.
    if (count <= sheetThreshold) {
        platform::Error failure;
        if (!runBatchLoop(count, batchSize, title, slice, nullptr, failurePrefix, &failure)) {
            QLM_ERROR(u"error occurred (2)"_s);
            platform::Alerts::runModalNestedEventLoop(failedRunAlert(title, libraryName, failure));
        }
        // Called after a failed run too, once the alert is closed.
        if (completion) {
            completion();
        }
        return;
    }
    // The last argument has the total in both places, so no progress text has more digits, and the
    // sheet reserves its width from that.
    runBehindProgressSheet(
        window, kBatchSheetSize,
        [count, batchSize, title, slice, failurePrefix, libraryName](Progress &progress) {
            platform::Error failure;
            if (!runBatchLoop(count, batchSize, title, slice, &progress, failurePrefix, &failure)) {
                QLM_ERROR(u"error occurred (1)"_s);
                progress.onMainThread([alert = failedRunAlert(title, libraryName, failure)] {
                    platform::Alerts::runModalNestedEventLoop(alert);
                });
            }
        },
        std::move(completion), progressText(title, count, count));
}
