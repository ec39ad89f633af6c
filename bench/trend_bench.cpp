// The trend window over a long log: redrawing a million points at several
// zooms, and the memory the trend holds beyond the table's own rows. With
// --screenshots FOLDER it writes pictures of the window at 100 and at
// 1,000,000 points instead.
#include "app/trend_window.h"
#include "records/log_table_layout.h"
#include "records/paradox_writer.h"
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/trend_series.h"
#include "records/view/trend_plot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <malloc.h>
#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 12, 10), QTime(21, 0));

struct LogTable {
    QTemporaryDir dir;
    RecordsTable table;
    RecordsTableSink sink { table };
    LogTable()
    {
        const QString path = dir.filePath("Rk40vdb.DB");
        ParadoxWriter::writeFile(path, logTableFields(), ParadoxRows(42));
        table.open(path);
    }

    /**
     * A battery discharged over a night: @p rows readings spread over ten
     * hours, with a little noise, and, when @p withOtherUnit, a few minutes in
     * which the meter read milliamperes.
     */
    void logDischarge(qint64 rows, bool withOtherUnit)
    {
        const double spanMs = 10 * 3600 * 1000.0;
        quint32 noise = 12345;
        for (qint64 i = 0; i < rows; ++i) {
            const double t = double(i) / double(std::max<qint64>(rows - 1, 1));
            noise = noise * 1664525u + 1013904223u;
            const double jitter = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.004;
            LoggedRow row;
            row.no = qint32(i + 1);
            row.stamp = kStart.addMSecs(qint64(t * spanMs));
            row.time = row.stamp.time();
            row.acDc = QStringLiteral("DC");
            row.autoText = QStringLiteral("AUTO");
            if (withOtherUnit && t > 0.55 && t < 0.62) {
                row.value = QString::number(182.0 - 20 * t + jitter * 100, 'f', 1);
                row.unit = QStringLiteral("mA");
            } else {
                const double volts = 4.15 - 0.75 * t - 0.45 * std::pow(t, 12) + jitter;
                // Below 3.3 V the meter chose a finer range.
                row.value = QString::number(volts, 'f', volts < 3.3 ? 4 : 3);
                row.unit = QStringLiteral("V");
            }
            sink.appendRecord(row);
        }
    }
};

qint64 residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

/** Redraw of the plot with 1,000,000 points; argument: the share of the rows in view, 1 in N. */
void BM_TrendRedraw(benchmark::State& state)
{
    static LogTable* log = [] {
        auto* l = new LogTable;
        l->logDischarge(1'000'000, false);
        return l;
    }();
    TrendSeries series;
    series.update(log->table.snapshot());
    TrendPlot plot(series);
    plot.resize(1200, 600);
    plot.seriesChanged();
    const auto [x0, x1] = series.xRange(TrendSeries::Axis::Time);
    const double width = (x1 - x0) / double(state.range(0));
    plot.setFollow(false);
    // All of it, or a slice a third of the way in.
    const double from = x0 + (x1 - x0 - width) / 3;
    plot.setView(from, from + width);
    QImage image(plot.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        plot.render(painter, image.size());
    }
    state.counters["points_in_view"] = double(series.lowerBound(plot.view().second, TrendSeries::Axis::Time)
        - series.lowerBound(plot.view().first, TrendSeries::Axis::Time));
}
BENCHMARK(BM_TrendRedraw)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

/** Memory of the trend of 1,000,000 rows beyond the table's: what it holds, and what the process grew by. */
void BM_TrendMemory(benchmark::State& state)
{
    LogTable log;
    log.logDischarge(1'000'000, true);
    for (auto _ : state) {
        // What an earlier repetition freed would otherwise be taken again unseen.
        ::malloc_trim(0);
        const qint64 before = residentBytes();
        TrendSeries series;
        series.update(log.table.snapshot());
        const qint64 after = residentBytes();
        state.counters["held_bytes_per_point"] = double(series.memoryBytes()) / double(series.count());
        state.counters["resident_bytes_per_point"] = double(after - before) / double(series.count());
    }
}
BENCHMARK(BM_TrendMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

/** Pictures of the window over @p rows rows, into @p folder. */
void screenshot(qint64 rows, const QString& file)
{
    LogTable log;
    log.logDischarge(rows, true);
    TrendWindow window(log.table);
    window.resize(1200, 560);
    window.show();
    window.refresh();
    window.plot()->setCursorAt(window.series().x(rows * 2 / 5, TrendSeries::Axis::Time));
    QApplication::processEvents();
    window.grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--screenshots")) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        screenshot(100, folder.filePath(QStringLiteral("trend_1e2.png")));
        screenshot(1'000'000, folder.filePath(QStringLiteral("trend_1e6.png")));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
