#pragma once

#include <QList>
#include <QString>

/**
 * Where the trend's axes get their marks and what they say: round values
 * (1, 2 or 5 times a power of ten) for values and row numbers, and round
 * moments (a millisecond to days) for time, aligned to the local clock.
 */
namespace TrendTicks {

struct Tick {
    double at;
    QString label; ///< may hold a second line, the date where it changes
};

/** The step of about (@p hi - @p lo) / @p count: 1, 2 or 5 times a power of ten. */
double niceStep(double lo, double hi, int count);
/** Marks for values in [@p lo, @p hi], at most about @p count. */
QList<Tick> valueTicks(double lo, double hi, int count);
/** Marks for row numbers: whole numbers only. */
QList<Tick> rowTicks(double lo, double hi, int count);
/**
 * Marks for milliseconds since 1970 UTC in [@p lo, @p hi]. On the calendar
 * they fall on round local times and carry the date under the first mark and
 * wherever the day changes; off it (a table without dates) they are times of
 * day, with "+N d" past the first day.
 */
QList<Tick> timeTicks(double lo, double hi, int count, bool onCalendar);

/** The time at @p msecs as the read-out shows it, to the millisecond. */
QString timeLabel(double msecs, bool onCalendar);

} // namespace TrendTicks
