/*
 * Chooses axis ticks and labels for the trend chart. niceStep picks 1, 2 or 5 times a power of
 * ten, at least the range divided by the wanted count, and valueTicks and rowTicks place multiples
 * of it. timeTicks picks from a fixed ladder of clock steps, aligns ticks to the local clock and
 * labels them with the clock time, adding the date where the day changes. Each generator stops
 * after 1001 ticks.
 */
#include "records/trend_ticks.h"

#include "records/statistics_text.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace TrendTicks {

namespace {

constexpr double kSecond = 1000;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;

int decimalsFor(double step)
{
    // Step 0.05: log10 is -1.30, floor -2, so 2 decimals; steps of 1 or more get 0. The 1e-9 nudge
    // keeps an exact power of ten from rounding one place off.
    return std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
}

/** The local clock's offset from UTC at @p msecs, in milliseconds; 0 off the calendar. */
double offsetAt(double msecs, bool onCalendar)
{
    if (!onCalendar)
        return 0;
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs)).offsetFromUtc() * 1000.0;
}

QString dayText(double msecs, bool onCalendar)
{
    if (onCalendar)
        return QDateTime::fromMSecsSinceEpoch(qint64(msecs)).toString(QStringLiteral("yyyy-MM-dd"));
    // Off the calendar, days are counted from day 0, which gets no label.
    const qint64 day = qint64(std::floor(msecs / kDay));
    return day == 0 ? QString() : QStringLiteral("+%1 d").arg(day);
}

QString clockText(double msecs, double step, bool onCalendar)
{
    const QString format = step < kSecond ? QStringLiteral("HH:mm:ss.zzz")
        : step < kMinute                  ? QStringLiteral("HH:mm:ss")
                                          : QStringLiteral("HH:mm");
    if (onCalendar)
        return QDateTime::fromMSecsSinceEpoch(qint64(msecs)).toString(format);
    // Undated times count from day 0 at midnight, so they are formatted in UTC to show the time of
    // day without a zone shift.
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC).toString(format);
}

} // namespace

double niceStep(double lo, double hi, int count)
{
    // lo 0, hi 7, count 5: raw 1.4, power 1, so the step is 2.
    const double raw = (hi - lo) / std::max(count, 1);
    // An empty, reversed or non-finite range falls back to a step of 1.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : { 1.0, 2.0, 5.0 }) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

QList<Tick> valueTicks(double lo, double hi, int count)
{
    QList<Tick> ticks;
    const double step = niceStep(lo, hi, count);
    const int decimals = decimalsFor(step);
    // Multiples of the step within [lo, hi], with a small tolerance so ticks on the ends are kept.
    for (double n = std::ceil(lo / step - 1e-9); n * step <= hi + step * 1e-9; ++n) {
        const double at = n * step;
        // A value within half a step of zero prints as 0, avoiding text such as "-0.00".
        ticks.append({ at, QString::number(std::abs(at) < step / 2 ? 0.0 : at, 'f', decimals) });
        if (ticks.size() > 1000)
            break;
    }
    return ticks;
}

QList<Tick> rowTicks(double lo, double hi, int count)
{
    QList<Tick> ticks;
    // Row numbers are whole, so the step is at least 1.
    const double step = std::max(1.0, niceStep(lo, hi, count));
    for (double n = std::ceil(lo / step - 1e-9); n * step <= hi + 1e-9; ++n) {
        ticks.append({ n * step, QString::number(qint64(n * step)) });
        if (ticks.size() > 1000)
            break;
    }
    return ticks;
}

QList<Tick> timeTicks(double lo, double hi, int count, bool onCalendar)
{
    static constexpr std::array steps { 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, kSecond,
        2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute, 2 * kMinute, 5 * kMinute,
        10 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay,
        2 * kDay, 7 * kDay };
    const double raw = (hi - lo) / std::max(count, 1);
    double step = 0;
    for (const double s : steps) {
        if (s >= raw) {
            step = s;
            break;
        }
    }
    if (step == 0)
        step = std::ceil(raw / (7 * kDay)) * 7 * kDay;
    QList<Tick> ticks;
    // Round local times: align in the local clock, whose offset is that of the view's start.
    const double offset = offsetAt(lo, onCalendar);
    QString lastDay;
    for (double n = std::ceil((lo + offset) / step - 1e-9); n * step - offset <= hi + 1e-6; ++n) {
        const double at = n * step - offset;
        const QString day = dayText(at, onCalendar);
        QString label = step >= kDay && onCalendar ? day : clockText(at, step, onCalendar);
        // The date goes under the first tick of each new day; daily ticks on the calendar show the
        // date alone, off it "+N d" or "day 0".
        if (step < kDay && day != lastDay && !day.isEmpty())
            label += QLatin1Char('\n') + day;
        else if (step >= kDay && !onCalendar)
            label = day.isEmpty() ? QStringLiteral("day 0") : day;
        lastDay = day;
        ticks.append({ at, label });
        if (ticks.size() > 1000)
            break;
    }
    return ticks;
}

QString timeLabel(double msecs, bool onCalendar)
{
    // The fraction of a millisecond is dropped.
    return StatisticsText::timeText(qint64(msecs), onCalendar);
}

} // namespace TrendTicks
