/*
 * Tests ProgressJobRunner, which runs a job for a window and can show a progress dialog named
 * "JobProgress" over it. The fixture builds a shown window with one button that counts its clicks.
 * whileRunning lets a test act from the event loop every 20 ms while run or runInSteps blocks the
 * test. The tests check four things: exceptions from the work reach the caller unchanged; a long
 * job shows the dialog, whose button ends the job with JobCancelled; clicks on the window have no
 * effect until the job ends; runInSteps keeps the event loop running and stops once the
 * JobProgress is cancelled.
 */
#include "records/job_progress.h"
#include "records/view/job_runner.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

class JobRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        button = new QPushButton(QStringLiteral("Other command"), &window);
        button->setGeometry(10, 10, 120, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++otherCommands; });
        window.show();
        // The test waits for exposure so that later QTest clicks reach a mapped button. An ASSERT
        // here stops the test if the window never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QProgressDialog* dialog() const
    {
        // Found by object name among the window's children. It is null until the runner has
        // created a dialog, so callers check the pointer first.
        return window.findChild<QProgressDialog*>(QStringLiteral("JobProgress"));
    }

    /** Every 20 ms while a job runs: what the window's event loop does meanwhile. */
    void whileRunning(std::function<void()> tick)
    {
        auto* timer = new QTimer(&window);
        // The timer is its own context object and a child of window. It keeps firing whenever the
        // event loop runs, until the fixture is destroyed.
        QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
        timer->start(20);
    }

    QWidget window;
    QPushButton* button = nullptr;
    int otherCommands = 0;
    ProgressJobRunner runner;
};

TEST_F(JobRunnerTest, WhatTheWorkThrowsReachesTheCaller)
{
    JobProgress progress;
    EXPECT_THROW(runner.run(&window, "job", progress, [] { throw std::bad_alloc(); }), std::bad_alloc);
    // JobCancelled passes through just like any other exception.
    EXPECT_THROW(runner.run(&window, "job", progress, [] { throw JobCancelled(); }), JobCancelled);
    EXPECT_THROW(
        runner.run(&window, "job", progress, [] { throw std::runtime_error("disk"); }), std::runtime_error);
    EXPECT_THROW(runner.runInSteps(&window, "job", progress, []() -> bool { throw std::bad_alloc(); }),
        std::bad_alloc);
    int steps = 0;
    // The step returns true four times and false on the fifth call, so steps ends at 5: runInSteps
    // stops at the first false.
    runner.runInSteps(&window, "job", progress, [&] { return ++steps < 5; });
    EXPECT_EQ(steps, 5);
    bool ran = false;
    runner.run(&window, "job", progress, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog() ? dialog()->isVisible() : false, false) << "a quick job shows no dialog";
}

TEST_F(JobRunnerTest, ALongJobShowsProgressAndCancelEndsIt)
{
    JobProgress progress;
    progress.setTotal(1000);
    int ticks = 0;
    QElapsedTimer shown;
    whileRunning([&] {
        ++ticks;
        QProgressDialog* d = dialog();
        // shown.isValid() makes the click and the cancel happen only once, the first time the
        // dialog is seen.
        if (d && d->isVisible() && !shown.isValid()) {
            shown.start();
            // Clicks on the window behind are held back while the job runs.
            QTest::mouseClick(button, Qt::LeftButton);
            // The dialog's first QPushButton child is clicked, and the test expects this to cancel
            // the job.
            d->findChild<QPushButton*>()->click();
        }
    });
    QElapsedTimer started;
    started.start();
    std::atomic<qint64> done { 0 };
    EXPECT_THROW(runner.run(&window, "Saving...", progress,
                     [&] {
                         // The loop never ends by itself, so the cancel is the only way this run
                         // can end.
                         for (qint64 i = 0;; ++i) {
                             std::this_thread::sleep_for(2ms);
                             // Taking i % 1000 keeps the reported position inside the total of
                             // 1000.
                             done = i % 1000;
                             progress.advance(done);
                         }
                     }),
        JobCancelled);
    EXPECT_TRUE(shown.isValid()) << "no progress dialog appeared";
    // The dialog appears only after showAfterMs, so seeing it means the job lasted at least that
    // long.
    EXPECT_GE(started.elapsed(), ProgressJobRunner::showAfterMs);
    // Ten ticks at 20 ms mean the event loop kept running for about 200 ms.
    EXPECT_GE(ticks, 10) << "the event loop stalled during the job";
    EXPECT_EQ(otherCommands, 0);
    EXPECT_TRUE(progress.cancelled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(otherCommands, 1) << "input is back once the job has ended";
}

TEST_F(JobRunnerTest, StepsLetTheEventLoopRunAndStopOnCancel)
{
    JobProgress progress;
    progress.setTotal(100000);
    int ticks = 0;
    whileRunning([&] {
        // On the fifth tick, about 100 ms in, the cancel comes from the event loop, and runInSteps
        // has to notice it between steps.
        if (++ticks == 5)
            progress.cancel();
    });
    qint64 steps = 0;
    EXPECT_THROW(runner.runInSteps(&window, "Printing...", progress,
                     [&] {
                         std::this_thread::sleep_for(1ms);
                         progress.advance(++steps);
                         // The step always returns true, so only the cancel can end runInSteps.
                         return true;
                     }),
        JobCancelled);
    EXPECT_GE(ticks, 5);
    EXPECT_GT(steps, 0);
}

} // namespace
