/*
 * Tallies published readings per meter and run. add parses each JSON payload, files it under the
 * topic's meter and the payload's run, and counts arrivals per number, while summary, duplicated
 * and firstArrivals read those counts back. Delays are collected only on a number's first arrival,
 * so repeats do not weigh on the median or 99th percentile.
 */
#include "reading_tally.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank on the sorted copy: with 4 values, 0.5 gives ceil(2)-1 = 1, the second
    // smallest, and 0.99 gives ceil(3.96)-1 = 3, the largest.
    const auto index = qsizetype(std::ceil(fraction * values.size())) - 1;
    // The clamp keeps a fraction of 0, which gives index -1, on the smallest value.
    return values[std::clamp<qsizetype>(index, 0, values.size() - 1)];
}

QString meterOf(const QByteArray& topic)
{
    const QList<QByteArray> levels = topic.split('/');
    // For "x/m1/reading" the levels are x, m1, reading, so the meter is "m1"; a topic with no '/'
    // gives an empty meter.
    return levels.size() >= 2 ? QString::fromUtf8(levels[levels.size() - 2]) : QString();
}

} // namespace

void ReadingTally::add(const QByteArray& topic, const QByteArray& payload, qint64 arrivedMs)
{
    ++received_;
    const QJsonObject reading = QJsonDocument::fromJson(payload).object();
    const QString run = reading.value(QLatin1String("run")).toString();
    // A missing or non-integer "no" reads as -1, so such a payload is counted as unreadable.
    const qint64 no = reading.value(QLatin1String("no")).toInteger(-1);
    const QDateTime time
        = QDateTime::fromString(reading.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    if (run.isEmpty() || no < 0 || !time.isValid()) {
        ++unreadable_;
        return;
    }
    // The newline joins meter and run into one key, which lets duplicated and firstArrivals find a
    // run by suffix.
    Run& tally = runs_[meterOf(topic) + QLatin1Char('\n') + run];
    // Post-increment: the first arrival sees 0 and goes on, while every repeat only raises its
    // count.
    if (tally.times[no]++ > 0)
        return;
    tally.order.append(no);
    // highest starts at 0; arrivals 1, 3, 2 count one out of order, because 2 comes after 3.
    if (no < tally.highest)
        ++tally.outOfOrder;
    tally.highest = std::max(tally.highest, no);
    delays_.append(double(arrivedMs - time.toMSecsSinceEpoch()));
}

ReadingTally::Summary ReadingTally::summary() const
{
    Summary out;
    out.received = received_;
    out.unreadable = unreadable_;
    for (const Run& run : runs_) {
        out.unique += run.times.size();
        out.outOfOrder += run.outOfOrder;
        for (qint64 no = 1; no <= run.highest; ++no)
            out.missing += run.times.contains(no) ? 0 : 1;
    }
    // Every readable message that was not a first arrival is a duplicate.
    out.duplicates = received_ - unreadable_ - out.unique;
    out.delayMedianMs = percentile(delays_, 0.5);
    out.delayP99Ms = percentile(delays_, 0.99);
    return out;
}

QSet<qint64> ReadingTally::duplicated(const QString& run) const
{
    QSet<qint64> out;
    for (auto it = runs_.cbegin(); it != runs_.cend(); ++it) {
        // Matching only the suffix pools the run's numbers from every meter that sent it.
        if (!it.key().endsWith(QLatin1Char('\n') + run))
            continue;
        for (auto no = it->times.cbegin(); no != it->times.cend(); ++no)
            if (no.value() > 1)
                out.insert(no.key());
    }
    return out;
}

QList<qint64> ReadingTally::firstArrivals(const QString& run) const
{
    QList<qint64> out;
    for (auto it = runs_.cbegin(); it != runs_.cend(); ++it)
        if (it.key().endsWith(QLatin1Char('\n') + run))
            out += it->order;
    return out;
}

} // namespace testsupport
