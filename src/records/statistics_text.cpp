/*
 * Formats ReadingStatistics summaries for people and for programs: per unit, text lines or one
 * JSON object, both walking the summaries in their given order. Each unit gets its count and
 * overloads, then mean, standard deviation, minimum and maximum only when it has readings, and an
 * integral whenever one is present. Times of extremes go through timeText or isoTimeText, which
 * print a local date-time for dated readings and a time of day with a day count for undated ones.
 * number renders a value in fixed decimals or eight significant digits.
 */
#include "records/statistics_text.h"

#include "decode/unit_glyphs.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

namespace StatisticsText {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

QString timeOfDay(qint64 msecs)
{
    // Floor division, so a negative time falls on the day before: -1 ms gives day (-1 - 86,400,000
    // + 1) / 86,400,000 = -1, leaving 86,399,999 ms, 23:59:59.999; 90,000,000 ms gives day 1 and
    // 01:00:00.000.
    const qint64 day = msecs >= 0 ? msecs / kMsecsPerDay : (msecs - kMsecsPerDay + 1) / kMsecsPerDay;
    // The remainder always lies in [0, one day), so the int cast and QTime get a valid time of
    // day.
    const QString time = QTime::fromMSecsSinceStartOfDay(int(msecs - day * kMsecsPerDay))
                             .toString(QStringLiteral("HH:mm:ss.zzz"));
    // Day 0 carries no suffix; 90,000,000 ms prints "01:00:00.000 +1 d".
    return day == 0 ? time : time + QStringLiteral(" +%1 d").arg(day);
}

QString extremeLine(const char* name, const ReadingStatistics::Extreme& e, const QString& unit)
{
    QString line = QStringLiteral("  %1 %2 %3 at No %4")
                       .arg(QLatin1String(name), number(e.value), unit, QString::number(e.number));
    // The time is appended only when the extreme's moment is known.
    const QString time = timeText(e.msecs, e.onCalendar);
    if (!time.isEmpty())
        line += QStringLiteral(", ") + time;
    return line;
}

QJsonObject extremeJson(const ReadingStatistics::Extreme& e)
{
    // The value stays a JSON number rather than formatted text; "time" is left out when unknown.
    QJsonObject o { { QStringLiteral("value"), e.value }, { QStringLiteral("no"), e.number } };
    const QString time = isoTimeText(e.msecs, e.onCalendar);
    if (!time.isEmpty())
        o.insert(QStringLiteral("time"), time);
    return o;
}

} // namespace

QString number(double value, int decimals)
{
    if (decimals >= 0)
        return QString::number(value, 'f', decimals);
    // Enough digits to tell readings of four to five digits apart, without trailing noise.
    return QString::number(value, 'g', 8);
}

QString timeText(std::optional<qint64> msecs, bool onCalendar)
{
    if (!msecs)
        return {};
    if (!onCalendar)
        return timeOfDay(*msecs);
    // Formatted in the local time zone, since fromMSecsSinceEpoch yields local time.
    return QDateTime::fromMSecsSinceEpoch(*msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString isoTimeText(std::optional<qint64> msecs, bool onCalendar)
{
    if (!msecs)
        return {};
    if (!onCalendar)
        return timeOfDay(*msecs);
    QDateTime local = QDateTime::fromMSecsSinceEpoch(*msecs);
    // Pins the offset in force at that moment into the value, so the ISO text ends with it.
    local = local.toOffsetFromUtc(local.offsetFromUtc());
    return local.toString(Qt::ISODateWithMs);
}

QStringList lines(const ReadingStatistics::Summary& s)
{
    // The heading names the unit as shownUnit gives it; the figure lines below use only the unit's
    // display glyphs.
    const QString unit = s.shownUnit();
    QStringList out;
    QString head = QStringLiteral("%1: %2 %3")
                       .arg(unit)
                       .arg(s.count)
                       .arg(s.count == 1 ? QStringLiteral("reading") : QStringLiteral("readings"));
    if (s.overloads > 0)
        head += QStringLiteral(", %1 %2")
                    .arg(s.overloads)
                    .arg(s.overloads == 1 ? QStringLiteral("overload") : QStringLiteral("overloads"));
    out << head;
    // A unit with no readings gets its heading alone; there is no mean or extreme to show.
    if (s.count == 0)
        return out;
    const QString plainUnit = UnitGlyphs::toDisplay(s.unit);
    out << QStringLiteral("  mean %1 %3, standard deviation %2 %3")
               .arg(number(s.mean), number(s.standardDeviation), plainUnit);
    out << extremeLine("minimum", s.minimum, plainUnit);
    out << extremeLine("maximum", s.maximum, plainUnit);
    // The integral is optional and carries its own unit.
    if (s.integral)
        out << QStringLiteral("  integral %1 %2").arg(number(*s.integral), s.integralUnit);
    return out;
}

QStringList lines(const QList<ReadingStatistics::Summary>& summaries)
{
    if (summaries.isEmpty())
        return { QStringLiteral("No readings.") };
    QStringList out;
    for (const auto& s : summaries)
        out << lines(s);
    return out;
}

QJsonObject json(const QList<ReadingStatistics::Summary>& summaries)
{
    QJsonArray units;
    for (const auto& s : summaries) {
        // The unit and its AC/DC are separate keys here, and count and overloads appear even when
        // the count is zero.
        QJsonObject o { { QStringLiteral("unit"), UnitGlyphs::toDisplay(s.unit) },
            { QStringLiteral("acdc"), s.acDc }, { QStringLiteral("count"), s.count },
            { QStringLiteral("overloads"), s.overloads } };
        // Same rule as the text: figures only when there is at least one reading.
        if (s.count > 0) {
            o.insert(QStringLiteral("mean"), s.mean);
            o.insert(QStringLiteral("standardDeviation"), s.standardDeviation);
            o.insert(QStringLiteral("minimum"), extremeJson(s.minimum));
            o.insert(QStringLiteral("maximum"), extremeJson(s.maximum));
        }
        if (s.integral)
            o.insert(QStringLiteral("integral"),
                QJsonObject {
                    { QStringLiteral("value"), *s.integral }, { QStringLiteral("unit"), s.integralUnit } });
        units.append(o);
    }
    return QJsonObject { { QStringLiteral("units"), units } };
}

} // namespace StatisticsText
