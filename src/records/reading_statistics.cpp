/*
 * Keeps running statistics for each unit. unitIndex finds or adds the accumulator for a unit and
 * AC/DC pair. addValue folds one value into it with Welford's update, tracks the extremes, and
 * adds trapezoids between consecutive timed rows of that unit. current_ remembers the previous
 * row's unit, so a switch of unit ends the other unit's trapezoid run. summaries() turns the
 * accumulators into figures without changing them.
 */
#include "records/reading_statistics.h"

#include "decode/unit_glyphs.h"
#include "records/record_sink.h"
#include "records/scaled_value.h"

#include <cmath>

QString ReadingStatistics::shownUnit(const QString& unit, const QString& acDc)
{
    const QString shown = UnitGlyphs::toDisplay(unit);
    return acDc == QLatin1String("AC") ? shown + QStringLiteral(" AC") : shown;
}

QString ReadingStatistics::Summary::shownUnit() const
{
    return ReadingStatistics::shownUnit(unit, acDc);
}

QString ReadingStatistics::integralUnitOf(const QString& unit, const QString& acDc)
{
    // AC readings get no integral unit, so their summary never has an integral.
    if (acDc == QLatin1String("AC"))
        return {};
    static const QString currents[] = { QStringLiteral("A"), QStringLiteral("mA"), QStringLiteral("uA") };
    for (const QString& current : currents) {
        if (unit == current)
            return UnitGlyphs::toDisplay(unit) + QStringLiteral("·h");
    }
    if (unit == QLatin1String("V") || unit == QLatin1String("mV"))
        return unit + QStringLiteral("·s");
    return {};
}

double ReadingStatistics::integralMsecsPerUnit(const QString& unit)
{
    // Units ending in A are integrated in hours; every other unit is integrated in seconds.
    return unit.endsWith(QLatin1Char('A')) ? 3'600'000.0 : 1000.0;
}

int ReadingStatistics::unitIndex(const QString& unit, const QString& acDc)
{
    // Checks the previous row's unit first, so a run of rows in one unit skips the search.
    if (current_ >= 0 && units_[size_t(current_)].unit == unit && units_[size_t(current_)].acDc == acDc)
        return current_;
    for (size_t i = 0; i < units_.size(); ++i) {
        if (units_[i].unit == unit && units_[i].acDc == acDc)
            return int(i);
    }
    Accumulator a;
    a.unit = unit;
    a.acDc = acDc;
    a.integralUnit = integralUnitOf(unit, acDc);
    a.msecsPerUnit = integralMsecsPerUnit(unit);
    units_.push_back(std::move(a));
    return int(units_.size() - 1);
}

void ReadingStatistics::addValue(
    int unitIndex, qint64 number, std::optional<double> value, std::optional<qint64> msecs, bool onCalendar)
{
    // Switching to another unit ends the previous unit's run, so the time spent away is not
    // integrated.
    if (current_ >= 0 && current_ != unitIndex)
        units_[size_t(current_)].open = false;
    current_ = unitIndex;
    Accumulator& a = units_[size_t(unitIndex)];
    // NaN or infinity counts as an overload, like a missing value, and it breaks the trapezoid
    // run.
    if (!value || !std::isfinite(*value)) {
        ++a.overloads;
        a.open = false;
        return;
    }
    const double x = *value;
    ++a.count;
    // Welford's update: for the values 2 then 4, the mean goes to 2 then 3 and m2 goes to 0 then
    // (4-2)·(4-3) = 2, which gives a standard deviation of sqrt(2/1).
    const double delta = x - a.mean;
    a.mean += delta / double(a.count);
    a.m2 += delta * (x - a.mean);
    // Strict comparisons keep the first row at which an extreme value was read.
    if (a.count == 1 || x < a.minimum.value)
        a.minimum = { x, number, msecs, onCalendar };
    if (a.count == 1 || x > a.maximum.value)
        a.maximum = { x, number, msecs, onCalendar };
    if (!msecs) {
        a.open = false;
        return;
    }
    if (!a.firstMsecs)
        a.firstMsecs = msecs;
    a.lastMsecs = msecs;
    // A time earlier than the last skips this trapezoid but still starts a new run from this row.
    // Values 10 and 20 read 2000 ms apart add (10+20)/2·2000 = 30000.
    if (a.open && *msecs >= a.lastTime) {
        a.integralMsecs += (a.lastValue + x) / 2 * double(*msecs - a.lastTime);
        ++a.integralSteps;
    }
    a.open = true;
    a.lastValue = x;
    a.lastTime = *msecs;
}

void ReadingStatistics::add(const Row& row)
{
    addValue(unitIndex(row.unit, row.acDc), row.number, row.value, row.msecs, row.onCalendar);
}

void ReadingStatistics::add(const LoggedRow& row)
{
    std::optional<double> value;
    if (const auto scaled = ScaledValue::parse(row.value))
        value = scaled->value();
    std::optional<qint64> msecs;
    if (row.stamp.isValid())
        msecs = row.stamp.toMSecsSinceEpoch();
    // onCalendar is left at true. A value text that ScaledValue cannot parse counts as an
    // overload.
    addValue(unitIndex(row.unit, row.acDc), row.no, value, msecs);
}

void ReadingStatistics::clear()
{
    units_.clear();
    current_ = -1;
}

QList<ReadingStatistics::Summary> ReadingStatistics::summaries() const
{
    QList<Summary> list;
    for (const Accumulator& a : units_) {
        Summary s;
        s.unit = a.unit;
        s.acDc = a.acDc;
        s.count = a.count;
        s.overloads = a.overloads;
        s.mean = a.mean;
        s.standardDeviation = a.count > 1 ? std::sqrt(a.m2 / double(a.count - 1)) : 0.0;
        s.minimum = a.minimum;
        s.maximum = a.maximum;
        s.integralUnit = a.integralUnit;
        // There is no integral without at least one trapezoid. As an example, 1 mA held for
        // 3,600,000 ms divides to 1 mA·h.
        if (!a.integralUnit.isEmpty() && a.integralSteps > 0)
            s.integral = a.integralMsecs / a.msecsPerUnit;
        s.firstMsecs = a.firstMsecs;
        s.lastMsecs = a.lastMsecs;
        list.append(s);
    }
    return list;
}
