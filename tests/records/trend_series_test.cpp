// The trend's model: the per-column envelope against every row, segments at
// a change of unit or range, and what a point costs; the axis marks.
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/trend_series.h"
#include "records/trend_ticks.h"
#include "support/records_fixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

const QDateTime start(QDate(2026, 12, 10), QTime(9, 0));

// The temporary directory is declared before the table, so it exists when the constructor opens
// the copied template and is destroyed only after the table.
struct Table {
    QTemporaryDir dir;
    RecordsTable table;
    Table() { table.open(testsupport::copyRecordsTemplate(dir.path())); }
};

TEST(TrendSeries, EnvelopeColumnsHoldTheExtremesOfTheirRows)
{
    Table t;
    RecordsTableSink sink(t.table);
    // A fixed seed makes the 20,000 rows the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> counts(-3999, 3999);
    std::vector<std::optional<double>> values;
    // 20,000 rows 0.1 s apart, one in fifty an overload, a range change half-way.
    for (int i = 0; i < 20000; ++i) {
        LoggedRow row;
        row.no = i + 1;
        row.unit = QStringLiteral("V");
        row.acDc = QStringLiteral("DC");
        row.stamp = start.addMSecs(i * 100);
        row.time = row.stamp.time();
        const int count = counts(random);
        // The number of decimals falls from 3 to 2 at row 10,000; this change of range is what
        // splits the rows into the two segments asserted below.
        const int decimals = i < 10000 ? 3 : 2;
        // Every fiftieth row, starting at row 7, is an overload: 20,000 / 50 gives the 400
        // overloads checked at the end.
        if (i % 50 == 7) {
            row.value = QStringLiteral("-0.L");
            values.push_back(std::nullopt);
        } else {
            row.value = QString::number(count / std::pow(10.0, decimals), 'f', decimals);
            values.push_back(count / std::pow(10.0, decimals));
        }
        sink.appendRecord(row);
    }
    TrendSeries series;
    series.update(t.table.snapshot());
    ASSERT_EQ(series.segments().size(), 2u);
    const auto axis = TrendSeries::Axis::Time;
    // The view runs from 300 s to 1700 s after start, rows 3,000 to 17,000 at 100 ms apart, so it
    // spans both segments.
    const double x0 = double(start.addSecs(300).toMSecsSinceEpoch());
    const double x1 = double(start.addSecs(1700).toMSecsSinceEpoch());
    // At 20,000 columns each one is 1400 s / 20,000 = 70 ms wide, narrower than the 100 ms between
    // rows, so some columns hold no row and the envelope must leave them out for the size check to
    // pass.
    for (const int columns : { 7, 333, 1000, 20000 }) {
        SCOPED_TRACE(columns);
        const double width = (x1 - x0) / columns;
        for (const auto& segment : series.segments()) {
            // Every row of the segment in view, in its column, by brute force.
            std::map<int, std::pair<double, double>> expected;
            for (qint64 row = segment.begin; row < segment.end; ++row) {
                const double x = series.x(row, axis);
                if (x < x0 || x > x1 || !values[size_t(row)])
                    continue;
                // A row at exactly x1 would give index columns, so it is clamped into the last
                // column.
                const int c = std::min(columns - 1, int((x - x0) / width));
                auto [it, added] = expected.try_emplace(c, *values[size_t(row)], *values[size_t(row)]);
                it->second.first = std::min(it->second.first, *values[size_t(row)]);
                it->second.second = std::max(it->second.second, *values[size_t(row)]);
            }
            const auto envelope = series.envelope(segment, x0, x1, columns, axis);
            ASSERT_EQ(envelope.size(), expected.size());
            for (const auto& column : envelope) {
                const auto& [low, high] = expected.at(column.column);
                EXPECT_DOUBLE_EQ(column.minimum, low) << column.column;
                EXPECT_DOUBLE_EQ(column.maximum, high) << column.column;
            }
        }
    }
    // On average a stored point may take at most 16 bytes.
    EXPECT_LE(double(series.memoryBytes()) / double(series.count()), 16.0);
    const auto whole = series.statistics();
    ASSERT_EQ(whole.size(), 1);
    // Statistics give a single entry for the whole table, whose counted values and overloads
    // together make up every row.
    EXPECT_EQ(whole[0].count + whole[0].overloads, 20000);
    EXPECT_EQ(whole[0].overloads, 400);
}

TEST(TrendTicks, MarksFallOnRoundValuesAndLocalTimes)
{
    struct Case {
        double lo;
        double hi;
        double step;
        const char* first;
    };
    // Each case gives a value range, the step expected between the first two marks, and the first
    // label; the label shows as many decimals as the step needs, "3.710" for a step of 0.002.
    const Case values[]
        = { { 0.95, 1.32, 0.05, "0.95" }, { -4100, 4100, 2000, "-4000" }, { 3.71, 3.72, 0.002, "3.710" } };
    for (const Case& c : values) {
        SCOPED_TRACE(c.first);
        const auto ticks = TrendTicks::valueTicks(c.lo, c.hi, 8);
        ASSERT_GE(ticks.size(), 2);
        EXPECT_EQ(ticks[0].label, QLatin1String(c.first));
        EXPECT_NEAR(ticks[1].at - ticks[0].at, c.step, c.step * 1e-9);
    }
    // Ten minutes from 09:03:20: marks every two minutes on the local clock, the date under the first.
    const double from = double(start.addSecs(200).toMSecsSinceEpoch());
    const auto times = TrendTicks::timeTicks(from, from + 600'000, 6, true);
    ASSERT_GE(times.size(), 2);
    EXPECT_EQ(times[0].label, QStringLiteral("09:04\n2026-12-10"));
    EXPECT_EQ(times[1].label, QStringLiteral("09:06"));
    // Without dates: times of day, and the day count past midnight.
    const auto ofDay = TrendTicks::timeTicks(23.5 * 3'600'000, 24.5 * 3'600'000, 4, false);
    ASSERT_GE(ofDay.size(), 2);
    EXPECT_EQ(ofDay[0].label, QStringLiteral("23:30"));
    EXPECT_TRUE(std::any_of(ofDay.begin(), ofDay.end(),
        [](const TrendTicks::Tick& t) { return t.label == QStringLiteral("00:00\n+1 d"); }));
    EXPECT_EQ(ofDay.back().label, QStringLiteral("00:30"));
}

} // namespace
