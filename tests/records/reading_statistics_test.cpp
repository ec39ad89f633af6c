// Statistics of logged readings: Welford's figures against a two-pass
// reference, the edge cases of one row, constant readings, overloads and a
// change of unit, the integral over time, and the value read from its text.
#include "decode/limit_text.h"
#include "records/reading_statistics.h"
#include "records/record_sink.h"
#include "records/scaled_value.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

using Row = ReadingStatistics::Row;

TEST(ScaledValue, ReadsTheDigitsAndDecimalPointAsTheLimitVerdictDoes)
{
    struct Case {
        const char* text;
        bool isValue;
        qint64 digits;
        int decimals;
    };
    // Both a point and a comma act as the decimal separator, and a sign is allowed. A trailing
    // point counts no decimals ("5." is 5 with 0 decimals), and "+0.050" keeps its leading zeros
    // as 50 with 3 decimals.
    const Case cases[] = {
        { "1.234", true, 1234, 3 },
        { "-1,234", true, -1234, 3 },
        { "+0.050", true, 50, 3 },
        { "12.34", true, 1234, 2 },
        { "4000", true, 4000, 0 },
        { ".5", true, 5, 1 },
        { "5.", true, 5, 0 },
        { "-0,L", false, 0, 0 }, // overload
        { "@", false, 0, 0 },
        { "-", false, 0, 0 },
        { "1.2.3", false, 0, 0 },
        { "", false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto scaled = ScaledValue::parse(QString::fromLatin1(c.text));
        const auto limit = LimitText::toNumber(QString::fromLatin1(c.text));
        // Both parsers must agree on which texts are values and which are not, before the numbers
        // themselves are compared.
        ASSERT_EQ(scaled.has_value(), c.isValue);
        ASSERT_EQ(limit.has_value(), c.isValue);
        if (!c.isValue)
            continue;
        EXPECT_EQ(scaled->digits, c.digits);
        EXPECT_EQ(scaled->decimals, c.decimals);
        // The scaled value must equal the limit parser's number exactly, for example 1234 with 3
        // decimals against 1.234.
        EXPECT_EQ(scaled->value(), *limit);
    }
    // The string_view form skips the surrounding spaces, so " 1.5 " still yields 15.
    EXPECT_EQ(ScaledValue::parse(std::string_view(" 1.5 "))->digits, 15);
}

/** Mean and sample deviation the textbook way: sum first, then the squares about the mean. */
std::pair<double, double> twoPass(const std::vector<double>& values)
{
    // Both passes accumulate in long double to make the reference more precise than the doubles
    // under test.
    long double sum = 0;
    for (double v : values)
        sum += v;
    const long double mean = sum / values.size();
    long double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // The sample deviation divides by n - 1. Every set below has at least 10 values.
    return { double(mean), double(std::sqrt(squares / (values.size() - 1))) };
}

TEST(ReadingStatistics, AgreesWithATwoPassReferenceOnRandomReadings)
{
    // The fixed seed makes every run draw the same readings.
    std::mt19937_64 random(25);
    struct Set {
        double offset;
        double spread;
        size_t count;
    };
    // A large offset beside a small spread is where a naive sum of squares loses every digit.
    const Set sets[] = { { 0, 1, 10 }, { -3.3, 0.01, 1000 }, { 1e6, 0.001, 200000 }, { 0, 4000, 50000 } };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.offset);
        std::normal_distribution<double> reading(set.offset, set.spread);
        std::vector<double> values;
        ReadingStatistics stats;
        for (size_t i = 0; i < set.count; ++i) {
            values.push_back(reading(random));
            // Row numbers start at 1, so the reading at index k carries number k + 1, which the
            // extreme checks rely on. The stamp is left empty.
            stats.add(Row { qint64(i + 1), QStringLiteral("V"), QStringLiteral("DC"), values.back(), {} });
        }
        const auto [mean, deviation] = twoPass(values);
        // All readings share one unit, so there is exactly one summary.
        const auto s = stats.summaries().at(0);
        EXPECT_EQ(s.count, qint64(set.count));
        EXPECT_NEAR(s.mean, mean, 1e-12 * std::max(1.0, std::abs(mean)));
        // Exact to a few units in the last place of the readings themselves.
        const double ulp = std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(set.offset));
        // For the 1e6 offset the ulp term is about 2.2e-10, allowing roughly 9e-10 on top of the
        // relative 1e-9.
        EXPECT_NEAR(s.standardDeviation, deviation, 1e-9 * deviation + 4 * ulp);
        const auto [minimum, maximum] = std::minmax_element(values.begin(), values.end());
        EXPECT_EQ(s.minimum.value, *minimum);
        EXPECT_EQ(s.minimum.number, qint64(minimum - values.begin() + 1));
        EXPECT_EQ(s.maximum.value, *maximum);
        EXPECT_EQ(s.maximum.number, qint64(maximum - values.begin() + 1));
    }
}

TEST(ReadingStatistics, EdgeCases)
{
    const QString V = QStringLiteral("V");
    const QString mA = QStringLiteral("mA");
    const QString DC = QStringLiteral("DC");
    struct Expected {
        QString unit;
        qint64 count;
        qint64 overloads;
        double mean;
        double deviation;
        double minimum;
        qint64 minimumNumber;
        double maximum;
        qint64 maximumNumber;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<Expected> expected;
    };
    // With one row the deviation is 0. With overloads, the rows 2 and 4 give mean 3 and deviation
    // sqrt((1 + 1) / 1) = sqrt(2). In the unit change, the V rows 1, 3 and 5 give mean 3 and
    // deviation sqrt((4 + 0 + 4) / 2) = 2. Row 4 rejoins the V summary, and the summaries follow
    // the order in which units first appear.
    const Case cases[] = {
        { "one row", { { 7, V, DC, 1.5, 1000 } }, { { V, 1, 0, 1.5, 0, 1.5, 7, 1.5, 7 } } },
        { "constant readings", { { 1, V, DC, 0.1, {} }, { 2, V, DC, 0.1, {} }, { 3, V, DC, 0.1, {} } },
            // The first row of equal extremes is the one named.
            { { V, 3, 0, 0.1, 0, 0.1, 1, 0.1, 1 } } },
        { "overload rows are counted apart and left out",
            { { 1, V, DC, {}, {} }, { 2, V, DC, 2.0, {} }, { 3, V, DC, {}, {} }, { 4, V, DC, 4.0, {} } },
            { { V, 2, 2, 3.0, std::sqrt(2.0), 2.0, 2, 4.0, 4 } } },
        { "only overloads", { { 1, V, DC, {}, {} } }, { { V, 0, 1, 0, 0, 0, 0, 0, 0 } } },
        { "a unit change keeps the units apart",
            { { 1, V, DC, 1.0, {} }, { 2, V, DC, 3.0, {} }, { 3, mA, DC, 100.0, {} }, { 4, V, DC, 5.0, {} } },
            { { V, 3, 0, 3.0, 2.0, 1.0, 1, 5.0, 4 }, { mA, 1, 0, 100.0, 0, 100.0, 3, 100.0, 3 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingStatistics stats;
        for (const Row& row : c.rows)
            stats.add(row);
        const auto summaries = stats.summaries();
        ASSERT_EQ(summaries.size(), qsizetype(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const auto& s = summaries[qsizetype(i)];
            const Expected& e = c.expected[i];
            EXPECT_EQ(s.unit, e.unit);
            EXPECT_EQ(s.count, e.count);
            EXPECT_EQ(s.overloads, e.overloads);
            // With no counted readings, the mean, deviation and extremes are not checked.
            if (e.count == 0)
                continue;
            EXPECT_DOUBLE_EQ(s.mean, e.mean);
            EXPECT_NEAR(s.standardDeviation, e.deviation, 1e-12);
            EXPECT_EQ(s.minimum.value, e.minimum);
            EXPECT_EQ(s.minimum.number, e.minimumNumber);
            EXPECT_EQ(s.maximum.value, e.maximum);
            EXPECT_EQ(s.maximum.number, e.maximumNumber);
        }
    }
}

TEST(ReadingStatistics, IntegratesDirectCurrentsAndVoltagesOverTimeOnly)
{
    const QString DC = QStringLiteral("DC");
    ReadingStatistics stats;
    // Stamps are in milliseconds, so one hour is 3,600,000.
    const qint64 hour = 3'600'000;
    // 2 A for an hour, then 1 A for half an hour: 2 + 0.75 A·h by trapezoids.
    stats.add(Row { 1, QStringLiteral("A"), DC, 2.0, 0 });
    stats.add(Row { 2, QStringLiteral("A"), DC, 2.0, hour });
    stats.add(Row { 3, QStringLiteral("A"), DC, 1.0, hour + hour / 2 });
    // An overload breaks the trapezoid: the 10 s around it are not integrated; 5 mV for 2 s remain.
    stats.add(Row { 4, QStringLiteral("mV"), DC, 5.0, 0 });
    stats.add(Row { 5, QStringLiteral("mV"), DC, {}, 5000 });
    stats.add(Row { 6, QStringLiteral("mV"), DC, 5.0, 10000 });
    stats.add(Row { 7, QStringLiteral("mV"), DC, 5.0, 12000 });
    // Neither an alternating voltage nor a resistance has an integral.
    stats.add(Row { 8, QStringLiteral("V"), QStringLiteral("AC"), 230.0, 0 });
    stats.add(Row { 9, QStringLiteral("V"), QStringLiteral("AC"), 230.0, 1000 });
    stats.add(Row { 10, QStringLiteral("k*"), DC, 1.0, 0 });
    stats.add(Row { 11, QStringLiteral("k*"), DC, 1.0, 1000 });

    const auto s = stats.summaries();
    // There are four summaries, one per unit and AC/DC pair, in order of first appearance: A, mV,
    // V AC and k*.
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0].integralUnit, QStringLiteral("A·h"));
    ASSERT_TRUE(s[0].integral);
    // The currents give (2 + 2) / 2 × 1 h + (2 + 1) / 2 × 0.5 h = 2.75.
    EXPECT_DOUBLE_EQ(*s[0].integral, 2.75);
    EXPECT_EQ(s[1].integralUnit, QStringLiteral("mV·s"));
    ASSERT_TRUE(s[1].integral);
    // The voltage gives only the span from 10,000 to 12,000 ms: 5 mV × 2 s = 10.
    EXPECT_DOUBLE_EQ(*s[1].integral, 10.0);
    EXPECT_FALSE(s[2].integral);
    // An alternating reading shows its kind after the unit.
    EXPECT_EQ(s[2].shownUnit(), QStringLiteral("V AC"));
    EXPECT_FALSE(s[3].integral);
    // The unit text "k*" is shown as "kΩ".
    EXPECT_EQ(s[3].shownUnit(), QStringLiteral("kΩ"));
    // A "u" prefix is shown as "µ" in the integral unit.
    EXPECT_EQ(ReadingStatistics::integralUnitOf(QStringLiteral("uA"), DC), QStringLiteral("µA·h"));
}

TEST(ReadingStatistics, ReadsALoggedRowFromItsValueTextAndStamp)
{
    LoggedRow row;
    row.no = 12;
    // "-0,250" has a decimal comma and reads as -0.25.
    row.value = QStringLiteral("-0,250");
    row.Nval = -250; // the count: not what the statistics use
    row.unit = QStringLiteral("mA");
    row.acDc = QStringLiteral("DC");
    row.stamp = QDateTime::fromMSecsSinceEpoch(1'000'000);
    ReadingStatistics stats;
    stats.add(row);
    // The same row added again with overload text counts as an overload and leaves the mean at
    // -0.25.
    row.value = QStringLiteral("-0,L");
    stats.add(row);
    const auto s = stats.summaries().at(0);
    EXPECT_EQ(s.mean, -0.25);
    EXPECT_EQ(s.minimum.number, 12);
    // The extreme keeps the row's stamp as milliseconds since the epoch.
    EXPECT_EQ(s.minimum.msecs, 1'000'000);
    EXPECT_EQ(s.overloads, 1);
}

} // namespace
