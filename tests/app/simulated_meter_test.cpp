// The simulated meter: --demo shows a reading within 2 s of the start,
// the title says the readings are simulated, and no simulator process is
// left behind: not after STOP, not after the window, not after a killed
// program.
#include "link/com_port_driver.h"
#include "link/meter_simulator_process.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

using testsupport::WindowFixture;

// Reads /proc/<pid>/stat and looks at the process state letter. A pid whose stat file cannot be
// opened counts as not alive, so a process that has already been reaped reads as gone.
bool processAlive(qint64 pid)
{
    // A zombie is gone for this purpose: it runs no more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name sits inside parentheses and may itself contain ')', so the last ')' is searched
    // for. The state letter follows it after one space: in "42 (metersim) S 17 ..." close+2 holds
    // 'S', which reads alive, while 'Z' reads gone.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

/** Child processes of @p parent whose program name is @p name. */
QList<qint64> childrenNamed(qint64 parent, const QByteArray& name)
{
    // Scans every entry of /proc. Entries that are not numbers, and processes whose stat file
    // vanishes before it is opened, are skipped.
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " the fields are state, then parent pid. For "42 (metersim) S 17 ..." rest is
        // ["S", "17", ...], so pid 42 is found for parent 17 when the name is exactly metersim.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1].toLongLong() == parent)
            found << pid;
    }
    return found;
}

// Only the records template is provided here; each test builds its own window, so the simulator
// program can be set before anything starts it.
class SimulatedMeter : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
    }
};

TEST_F(SimulatedMeter, DemoShowsAReadingWithinTwoSecondsAndStopsTheSimulatorWithTheLink)
{
    // The clock starts before makeWindow, so the 2 s limit covers building the window as well as
    // the first reading.
    QElapsedTimer clock;
    clock.start();
    auto w = makeWindow();
    w->meterSimulator().setProgram(testsupport::binDir() + QStringLiteral("/metersim"));
    // The title is taken before the demo starts, so the test can check that the demo only adds to
    // it and that STOP gives back exactly this text.
    const QString title = w->windowTitle();
    w->startDemo();
    ASSERT_TRUE(w->connection().COMCon->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->reading().ValueText.isEmpty(); }, 2000))
        << "no reading after " << clock.elapsed() << " ms";
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(w->connection().SimMeter1->isChecked());
    EXPECT_TRUE(w->windowTitle().startsWith(title));
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("SIMULATED METER")));
    EXPECT_TRUE(w->connection().BtCOM1->toolTip().startsWith(QStringLiteral("Simulated meter")));
    EXPECT_FALSE(w->readingShownFaded());
    EXPECT_TRUE(asked().empty());

    const qint64 pid = w->meterSimulator().processId();
    ASSERT_GT(pid, 0);
    // The check follows the click at once, without waiting, so stopping the link must already have
    // ended the simulator process.
    w->connection().COMCon->click();
    EXPECT_FALSE(processAlive(pid)) << "the simulator outlived the link";
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_TRUE(w->connection().SimMeter1->isChecked()) << "still the chosen port";

    // Started again, then the window goes while it runs.
    w->connection().COMCon->click();
    const qint64 again = w->meterSimulator().processId();
    ASSERT_GT(again, 0);
    // Waits for the port to be open, so the window is destroyed while the simulator is actually
    // feeding the link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->COMM2->IsOpen(); }, 1000));
    w.reset();
    EXPECT_FALSE(processAlive(again)) << "the simulator outlived the window";
}

TEST_F(SimulatedMeter, SimulatorThatCannotRunIsToldAndTheLinkStaysStopped)
{
    auto w = makeWindow();
    // A path in the test folder that does not exist: exactly one box must be asked, and nothing
    // may look started.
    w->meterSimulator().setProgram(folder() + QStringLiteral("/no-such-metersim"));
    w->startDemo();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_TRUE(asked()[0].text.contains(QStringLiteral("cannot be started")))
        << asked()[0].text.toStdString();
    EXPECT_FALSE(w->connection().COMCon->isChecked());
    EXPECT_TRUE(w->connection().START1->isEnabled());
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("SIMULATED")));
}

// The program itself, killed outright: the system ends its simulator too.
TEST_F(SimulatedMeter, KilledProgramLeavesNoSimulatorBehind)
{
    // Runs the real program as a child on the offscreen platform, so it needs no display. Its
    // working folder is the test folder, where the template was provided.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder());
    program.start(testsupport::binDir() + QStringLiteral("/brenmoor5082"), { QStringLiteral("--demo") });
    ASSERT_TRUE(program.waitForStarted(5000));
    QList<qint64> simulators;
    // Polls up to 10 s because the child first has to build its window. The pids found are kept
    // for the check after the kill.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            simulators = childrenNamed(program.processId(), "metersim");
            return !simulators.isEmpty();
        },
        10000))
        << "--demo started no simulator";
    // QProcess::kill sends SIGKILL, so the program gets no chance to stop its simulator; only the
    // system can end it.
    program.kill();
    program.waitForFinished(5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processAlive(simulators[0]); }, 2000))
        << "the simulator outlived the killed program";
}

} // namespace
