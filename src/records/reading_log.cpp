/*
 * Decides for each decoded reading whether it becomes a row of the records table. The record limit
 * stops everything. The sampling countdown is reloaded from the interval text after each logged
 * row, ticks down once a second, and holds readings back until it reaches 0. The repeat filter
 * skips a reading identical to the last logged one unless repeats are allowed. A reading that
 * passes the limit and the interval is numbered and plotted even when it is skipped as a repeat or
 * refused by the sink.
 */
#include "records/reading_log.h"

#include "records/chart_pager.h"
#include "records/record_sink.h"
#include "records/whole_number.h"

#include <algorithm>
#include <exception>
#include <limits>

const QList<ReadingLog::LimitItem>& ReadingLog::limitItems()
{
    static const QList<LimitItem> items {
        { "N10001", "1000", 1000 },
        { "N50001", "5000", 5000 },
        { "N100001", "10000", 10000 },
        { "N500001", "50000", 50000 },
        { "N1000001", "100000", 100000 },
        { "limitess", "limitless", 10000000 },
    };
    return items;
}

QString ReadingLog::limitReachedMessage(qint32 limit)
{
    return QStringLiteral("Record limit of %1 reached: new readings are not recorded.").arg(limit);
}

QString ReadingLog::unloggedMessage(qint64 count)
{
    return count == 1 ? QStringLiteral("1 reading could not be recorded.")
                      : QStringLiteral("%1 readings could not be recorded.").arg(count);
}

ReadingLog::ReadingLog(ChartPager& chart, RecordSink& sink, QObject* parent)
    : QObject(parent)
    , chart_(chart)
    , sink_(sink)
    , clock_([this] { return localClock_.now(); })
{
}

void ReadingLog::reloadCountdown()
{
    // A negative interval would never count down and silently stop logging;
    // it means no interval, like 0.
    sampleCountdown_ = std::max(wholenumber::parseOrZero(intervalText_), 0);
}

void ReadingLog::RecordSITimeChange(const QString& text)
{
    intervalText_ = text;
    reloadCountdown();
}

void ReadingLog::TrecordTimer()
{
    // Stops at 0, the state that lets the next reading through.
    if (recordSI_ && sampleCountdown_ > 0)
        --sampleCountdown_;
}

// Returns true once limitCount_ reaches the limit. limitReached is emitted only the first time,
// until New or a higher limit resets limitNotified_.
bool ReadingLog::atLimit()
{
    if (limitCount_ < recordLimit_)
        return false;
    if (!limitNotified_) {
        limitNotified_ = true;
        emit limitReached(recordLimit_);
    }
    return true;
}

void ReadingLog::INDataToTable(const ReadingState& reading)
{
    if (atLimit())
        return;
    if (recordSI_ && sampleCountdown_ != 0)
        return;

    // A change in any of the four texts makes the reading new, so the same value in another unit
    // is logged.
    const QString key = reading.ValueText + reading.AcDcText + reading.UnitText + reading.AutoText;
    if (repeatSet_ || key != lastLoggedKey_) {
        lastLoggedKey_ = key;
        // The next interval starts from this row: with the text "5" the countdown is 5, and five
        // ticks must pass before another row is logged.
        reloadCountdown();
        LoggedRow row;
        row.value = reading.ValueText;
        row.Nval = reading.ReadingValue;
        row.stamp = clock_();
        row.time = row.stamp.time();
        row.chartValue = reading.ChartValue;
        row.frameText = reading.FrameText;
        row.no = recordNo_;
        row.acDc = reading.AcDcText;
        row.unit = reading.UnitText;
        row.autoText = reading.AutoText;
        try {
            sink_.appendRecord(row);
            // Only appended rows count toward the limit; refused rows are counted in unlogged_
            // instead.
            ++limitCount_;
        } catch (const std::exception& e) {
            // The reading still reaches the chart; the window shows the refusal
            // and the count without holding up the link.
            ++unlogged_;
            emit rowRefused(QString::fromUtf8(e.what()), unlogged_);
        }
    }
    ++recordNo_;
    chart_.addPoint(reading.ChartValue);
    // Tell at once when this row filled the table, not only at the next reading.
    atLimit();
}

void ReadingLog::RecordNewClick()
{
    // Resets the counters that numbering and the limit use. The countdown, the repeat key and the
    // chart are left as they are, so a reading equal to the last one before New is still filtered
    // unless repeats are allowed.
    if (sink_.hasRecords())
        sink_.emptyRecords();
    recordNo_ = 1;
    limitCount_ = 0;
    unlogged_ = 0;
    limitNotified_ = false;
}

void ReadingLog::restoreRows(const QList<LoggedRow>& rows)
{
    for (const LoggedRow& row : rows) {
        sink_.restoreRecord(row);
        ++limitCount_;
        // Numbering continues after the highest number restored rather than after the last row, so
        // rows out of order cause no duplicate number.
        recordNo_ = std::max(recordNo_, row.no + 1);
        lastLoggedKey_ = row.value + row.acDc + row.unit + row.autoText;
        chart_.addPoint(row.chartValue);
    }
}

void ReadingLog::continueNumberingAfter(qint64 largest)
{
    // Clamping keeps the next number within qint32: a largest of 2^31-1 or more gives 2^31-1, and
    // a negative one gives 1.
    recordNo_ = qint32(std::clamp<qint64>(largest, 0, std::numeric_limits<qint32>::max() - 1) + 1);
}

void ReadingLog::setRecordLimit(qint32 limit)
{
    // Raising the limit above the rows held allows a new notice. Lowering it emits nothing here;
    // the notice comes at the next reading.
    recordLimit_ = limit;
    if (limitCount_ < recordLimit_)
        limitNotified_ = false;
}
