#pragma once

#include "records/reading_statistics.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/**
 * The statistics of readings as people and programs read them: one line per
 * unit for a terminal or a printed page, and a JSON document.
 */
namespace StatisticsText {

/** @p value in @p decimals digits after the point, or as many as it needs when @p decimals is negative. */
QString number(double value, int decimals = -1);

/**
 * The time of a reading: local "yyyy-MM-dd HH:mm:ss.zzz" on the calendar,
 * "HH:mm:ss.zzz" (and "+N d" past the first day) for a table without dates;
 * empty when unknown.
 */
QString timeText(std::optional<qint64> msecs, bool onCalendar);
/** The same in ISO 8601 with the UTC offset, for JSON; the time of day alone without dates. */
QString isoTimeText(std::optional<qint64> msecs, bool onCalendar);

/**
 * Lines for one unit, for example
 * "V: 120 readings, 2 overloads", "  mean 1.2345 V, standard deviation 0.0012 V",
 * "  minimum 1.200 V at No 12, 2026-12-10 14:03:07.250", "  maximum ...",
 * "  integral 0.0123 A·h".
 */
QStringList lines(const ReadingStatistics::Summary& summary);
/** Lines of every unit; "No readings." when there are none. */
QStringList lines(const QList<ReadingStatistics::Summary>& summaries);

/**
 * {"units":[{"unit":"V","acdc":"DC","count":…,"overloads":…,"mean":…,
 * "standardDeviation":…,"minimum":{"value":…,"no":…,"time":…},"maximum":{…},
 * "integral":{"value":…,"unit":"V·s"}}]}; absent figures are left out.
 */
QJsonObject json(const QList<ReadingStatistics::Summary>& summaries);

} // namespace StatisticsText
