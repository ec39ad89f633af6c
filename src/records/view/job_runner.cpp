/*
 * Runs a long job either on a worker thread or in time slices on the user-interface thread,
 * keeping the window repainting while its input is held back. Each runner builds a JobDialog for
 * the job's lifetime. That object owns the progress dialog and an InputHold on the parent's
 * window, and its update is called about every 50 ms. Cancel only flags the shared JobProgress, so
 * the work itself must notice it. An exception thrown by the work is stored and rethrown on the
 * calling thread once the work has ended.
 */
#include "records/view/job_runner.h"

#include "records/job_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

/** Holds back user input to one window (the progress dialog excepted) while it lives. */
class InputHold : public QObject {
public:
    // Installed on the whole application, so it sees events for every widget; with no window,
    // nothing is filtered or installed.
    explicit InputHold(QWidget* window)
        : window_(window)
    {
        if (window_)
            qApp->installEventFilter(this);
    }
    ~InputHold() override
    {
        if (window_)
            qApp->removeEventFilter(this);
    }

    QWidget* dialog = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        // Close is held too, so the window cannot be closed while the job runs.
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events for other windows pass, and so do those for the progress dialog's widgets, which
        // keeps Cancel usable.
        if (!widget || widget->window() != window_ || (dialog && dialog->isAncestorOf(widget)))
            return false;
        event->ignore();
        return true;
    }

private:
    // Becomes null if the window is destroyed while the hold lives.
    QPointer<QWidget> window_;
};

/** The progress dialog of one job: shown once the job has lasted showAfterMs, updated from its progress. */
class JobDialog {
public:
    JobDialog(QWidget* parent, const QString& label, JobProgress& progress)
        : progress_(progress)
        , dialog_(label, QStringLiteral("Cancel"), 0, 1000, parent)
        , hold_(parent ? parent->window() : nullptr)
    {
        dialog_.setObjectName(QStringLiteral("JobProgress"));
        dialog_.setWindowModality(Qt::WindowModal);
        // The bar reaching 1000 does not mean the job has ended, so the dialog neither closes nor
        // resets itself at that point.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Shown by this object, not by the dialog's own estimate.
        dialog_.setMinimumDuration(24 * 3600 * 1000);
        dialog_.setValue(0);
        dialog_.hide();
        // Set after the dialog exists, so the hold lets its input through.
        hold_.dialog = &dialog_;
        // Cancelling only asks the job to stop; the dialog stays up until the runner returns.
        QObject::connect(&dialog_, &QProgressDialog::canceled, [this] {
            progress_.cancel();
            dialog_.setLabelText(QStringLiteral("Cancelling..."));
        });
        started_.start();
    }

    /** Updates the bar; shows the dialog once the job has run long enough. */
    void update()
    {
        const qint64 total = progress_.total();
        // Progress is shown in thousandths: with 250 done of 1000 the bar reads 250, and a done
        // count above the total clamps to 1000. While the total is unknown (0), the bar stays
        // where it is.
        if (total > 0)
            dialog_.setValue(int(qBound(qint64(0), progress_.done() * 1000 / total, qint64(1000))));
        // A job already cancelled does not bring the dialog up late.
        if (!dialog_.isVisible() && !progress_.cancelled()
            && started_.elapsed() >= ProgressJobRunner::showAfterMs)
            dialog_.show();
    }

private:
    JobProgress& progress_;
    QProgressDialog dialog_;
    InputHold hold_;
    QElapsedTimer started_;
};

constexpr int kUpdateMs = 50;

} // namespace

void ProgressJobRunner::run(
    QWidget* parent, const QString& label, JobProgress& progress, const std::function<void()>& work)
{
    JobDialog dialog(parent, label, progress);
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished { false };

    QTimer ticker;
    ticker.setInterval(kUpdateMs);
    // Runs on this thread inside loop. Besides updating the dialog, it ends the loop once finished
    // is set.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        dialog.update();
        if (finished.load())
            loop.quit();
    });
    ticker.start();

    // failure is written before finished is stored, and the calling thread reads failure only
    // after join.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        // Queued to the loop on this thread, so the loop ends without waiting for the next tick.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // exec can return before the work ends, as when the application quits; the loop is then
    // entered again until the worker is done.
    while (!finished.load()) {
        loop.exec();
        // The application may be ending (its quit ends every loop): the work
        // is cancelled then, and waited for below.
        if (!finished.load() && QCoreApplication::closingDown())
            progress.cancel();
    }
    // The worker's lambda refers to these locals, so it must end before they go out of scope or
    // anything is rethrown.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void ProgressJobRunner::runInSteps(
    QWidget* parent, const QString& label, JobProgress& progress, const std::function<bool()>& step)
{
    JobDialog dialog(parent, label, progress);
    std::exception_ptr failure;
    bool more = true;
    // Each round runs steps for a short slice of time, then lets the event loop run.
    constexpr int kSliceMs = 30;
    QElapsedTimer lastUpdate;
    lastUpdate.start();
    while (more) {
        QElapsedTimer slice;
        slice.start();
        try {
            // Each round runs at least one step and goes on calling step for up to 30 ms.
            while (more && slice.elapsed() < kSliceMs)
                more = step();
        } catch (...) {
            failure = std::current_exception();
            more = false;
        }
        // The dialog is updated at most every 50 ms, and once more when the steps end.
        if (lastUpdate.elapsed() >= kUpdateMs || !more) {
            dialog.update();
            lastUpdate.restart();
        }
        if (more)
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
    }
    if (failure)
        std::rethrow_exception(failure);
}
