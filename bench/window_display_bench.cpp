// From the meter's byte to the screen: the real window reading a
// pseudo-terminal, the time from writing a frame's last byte to the frame's
// pixels in the window's backing store; and the window's CPU use while the
// simulator sends 100 and 1,000 frames a second, measured from /proc as
// bench/cpu_use.sh measures the logger.
#include "app/tfcomm.h"
#include "metersim/mode_frame.h"
#include "records/records_table.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/** Watches the top-level window's backing store after every repaint for changes in two areas. */
class WatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool handled = QApplication::notify(receiver, event);
        if (event->type() == QEvent::UpdateRequest && receiver && (receiver == widget || receiver == window)
            && onRepaint)
            onRepaint();
        return handled;
    }
    std::function<void()> onRepaint;
    QObject* widget = nullptr;
    QObject* window = nullptr;
};

WatchingApplication* app = nullptr;

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/** The pixels of @p area (window coordinates) in the window's backing store. */
QImage pixelsOf(QWidget& window, QWidget& area)
{
    auto* image = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
    if (!image)
        return {};
    const qreal ratio = image->devicePixelRatio();
    const QRect r(area.mapTo(&window, QPoint(0, 0)), area.size());
    return image->copy(QRect((r.topLeft() * ratio), r.size() * ratio));
}

struct Pty {
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString path;
};

/**
 * Frames at 3 a second on a pseudo-terminal, each with other digits; the time
 * from writing a frame's last byte to the first repaint that changes the LCD
 * panel's pixels. Also counts repaints where the panel and the value text
 * `T1VALUE` did not change together.
 */
void BM_LastByteToPixels(benchmark::State& state)
{
    const int frames = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        Pty pty;
        qputenv("BRENMOOR_COM1", pty.path.toLocal8Bit());
        TFCOMM window;
        window.show();
        runEventLoopFor(300);
        window.connection().COMCon->click();
        runEventLoopFor(300);

        std::atomic<qint64> writtenAt { 0 }; // ns since the clock's epoch, 0: nothing pending
        std::vector<double> latencies;
        int apart = 0;
        QImage lcd = pixelsOf(window, *window.display().Panel1);
        QImage value = pixelsOf(window, *window.limits().T1VALUE);
        app->widget = &window;
        app->window = window.windowHandle();
        app->onRepaint = [&] {
            const QImage nowLcd = pixelsOf(window, *window.display().Panel1);
            const QImage nowValue = pixelsOf(window, *window.limits().T1VALUE);
            const bool lcdChanged = nowLcd != lcd, valueChanged = nowValue != value;
            if (lcdChanged != valueChanged)
                ++apart;
            if (lcdChanged) {
                const qint64 at = writtenAt.exchange(0);
                if (at != 0)
                    latencies.push_back(double(Clock::now().time_since_epoch().count() - at) / 1e6);
            }
            lcd = nowLcd;
            value = nowValue;
        };
        std::thread meter([&] {
            for (int i = 0; i < frames; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(333));
                const metersim::ModeFrame frame { .range = 1,
                    .digits = QStringLiteral("%1").arg(1000 + (i * 137) % 2999, 4, 10, QLatin1Char('0')),
                    .dc = true,
                    .autoRange = true };
                const QByteArray bytes = frame.bytes();
                const ssize_t n = ::write(pty.master, bytes.constData(), size_t(bytes.size()));
                static_cast<void>(n);
                writtenAt = Clock::now().time_since_epoch().count();
            }
        });
        runEventLoopFor(frames * 333 + 600);
        meter.join();
        app->onRepaint = nullptr;
        window.connection().COMCon->click();
        window.recording().T20VDB->markSaved(); // leave without the exit question

        std::sort(latencies.begin(), latencies.end());
        const auto n = latencies.size();
        state.counters["frames_seen"] = double(n);
        state.counters["median_ms"] = n ? latencies[n / 2] : -1.0;
        state.counters["max_ms"] = n ? latencies.back() : -1.0;
        state.counters["min_ms"] = n ? latencies.front() : -1.0;
        state.counters["repaints_apart"] = apart;
    }
}
BENCHMARK(BM_LastByteToPixels)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

/** User and system time of this process in clock ticks, read from /proc as bench/cpu_use.sh does. */
long cpuTicks()
{
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return 0;
    char buffer[1024] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[got] = '\0';
    const char* p = std::strrchr(buffer, ')'); // fields after the command name
    long utime = 0, stime = 0;
    if (p)
        std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
    return utime + stime;
}

/**
 * The window shown and logging every frame from the simulator at the given
 * rate (sampling off, no record limit); the share of one core the process
 * used over the given seconds.
 */
void BM_WindowCpu(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const int seconds = int(state.range(1));
    for (auto _ : state) {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QProcess sim;
        sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/metersim"),
            { QStringLiteral("--rate"), QString::number(rate) });
        sim.waitForReadyRead(10000);
        qputenv("BRENMOOR_COM1", sim.readLine().trimmed());
        {
            TFCOMM window;
            window.show();
            QApplication::processEvents();
            window.recording().RecordSI->setChecked(false);
            window.recording().limitess->trigger();
            window.connection().COMCon->click();
            runEventLoopFor(2000);
            const qint64 rows0 = window.recording().T20VDB->rowCount();
            const long ticks0 = cpuTicks();
            QElapsedTimer run;
            run.start();
            runEventLoopFor(seconds * 1000);
            const long ticks = cpuTicks() - ticks0;
            state.counters["cpu_percent"]
                = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) * 1000.0 / double(run.elapsed());
            state.counters["rows_per_s"]
                = double(window.recording().T20VDB->rowCount() - rows0) * 1000.0 / double(run.elapsed());
            window.connection().COMCon->click();
            window.recording().T20VDB->markSaved();
        }
        sim.kill();
        sim.waitForFinished();
    }
}
BENCHMARK(BM_WindowCpu)->Args({ 100, 30 })->Args({ 1000, 30 })->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WatchingApplication application(argc, argv);
    app = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
