// libFuzzer entry: any bytes from the line through the whole reading path
// (framer, decoder, evaluation, log, chart) of any variant, as they come or
// shaped into frames the framer accepts, with limits, alarms, decimal mark,
// sampling interval, repeat filter and record limit taken from the input, and
// a records table that may refuse rows. Nothing may crash or go out of
// bounds, and the log keeps its rules: no row past the record limit, record
// numbers rising until New.
#include "base/build_variant.h"
#include "base/variant_table.h"
#include "records/reading_log.h"
#include "records/record_sink.h"
#include "records/table_store_error.h"
#include "session/reading_pipeline.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <string>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

QString text(FuzzedDataProvider& in, size_t most)
{
    return QString::fromStdString(in.ConsumeRandomLengthString(most));
}

BuildVariant variantFrom(std::uint16_t bits)
{
    // Every option of the variant table, so a new meter family is fuzzed too.
    BuildVariant v;
    const auto rows = variantRows();
    for (size_t i = 0; i < rows.size() && i < 16; ++i)
        v.*rows[i].flag = bits & (1u << i);
    return v;
}

/** The records table: keeps the rows, refuses one when the input says so, and checks the log's rules. */
class CheckingSink : public RecordSink {
public:
    const ReadingLog* log = nullptr;
    bool refuseNext = false;

    void appendRecord(const LoggedRow& row) override
    {
        if (refuseNext) {
            refuseNext = false;
            throw TableStoreError(QStringLiteral("Cannot perform this operation on a closed dataset"));
        }
        require(log->LimitCount() < log->RecordLimit()); // nothing past the record limit
        require(row.no > lastNo_); // numbers only rise until New
        lastNo_ = row.no;
        ++rows_;
    }
    bool hasRecords() const override { return rows_ > 0; }
    void emptyRecords() override
    {
        rows_ = 0;
        lastNo_ = 0;
    }

private:
    qint64 rows_ = 0;
    qint32 lastNo_ = 0;
};

qint32 recordLimitFrom(FuzzedDataProvider& in)
{
    const auto& items = ReadingLog::limitItems();
    if (in.ConsumeBool())
        return items[in.ConsumeIntegralInRange<qsizetype>(0, items.size() - 1)].limit;
    return in.ConsumeIntegralInRange<qint32>(0, 64); // small enough to be reached
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const BuildVariant variant = variantFrom(in.ConsumeIntegral<std::uint16_t>());

    CheckingSink sink;
    ReadingPipeline pipeline(variant, sink);
    sink.log = &pipeline.log();
    pipeline.setErrorHandler([](const QString&) {});

    QString high = text(in, 12), low = text(in, 12);
    bool alarmHigh = in.ConsumeBool(), alarmLow = in.ConsumeBool(), dot = in.ConsumeBool();
    ReadingEvaluator& evaluator = pipeline.evaluator();
    evaluator.setHighLimitText(high);
    evaluator.setLowLimitText(low);
    evaluator.setHighAlarm(alarmHigh);
    evaluator.setLowAlarm(alarmLow);
    pipeline.hooks().beep = [] {};
    pipeline.setDecimalPointIsDot(dot);

    ReadingLog& log = pipeline.log();
    const QDateTime start(QDate(2026, 12, 10), QTime(23, 59, 58), Qt::UTC);
    qint64 ticks = 0;
    log.setClock([&] { return start.addMSecs(ticks * 250); });
    log.setRecordSI(in.ConsumeBool());
    log.setRepeatSet(in.ConsumeBool());
    log.setIntervalText(text(in, 6));
    log.setRecordLimit(recordLimitFrom(in));

    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            ++ticks;
            log.TrecordTimer();
            break;
        case 1:
            log.RecordNewClick();
            sink.emptyRecords();
            pipeline.chart().BtNewClick();
            break;
        case 2:
            log.setRecordLimit(recordLimitFrom(in));
            break;
        case 3:
            high = text(in, 12);
            low = text(in, 12);
            alarmHigh = in.ConsumeBool();
            alarmLow = in.ConsumeBool();
            dot = in.ConsumeBool();
            evaluator.setHighLimitText(high);
            evaluator.setLowLimitText(low);
            evaluator.setHighAlarm(alarmHigh);
            evaluator.setLowAlarm(alarmLow);
            pipeline.setDecimalPointIsDot(dot);
            break;
        case 4:
            try {
                log.RecordSITimeChange(text(in, 6));
            } catch (const std::exception&) {
                // a text that is no whole number is refused, as the window's box shows
            }
            break;
        case 5:
            sink.refuseNext = true;
            break;
        case 6: {
            // Fourteen bytes tagged 1 to E in their high nibbles: a segment frame the framer accepts.
            QByteArray frame(14, '\0');
            for (int i = 0; i < frame.size(); ++i)
                frame[i] = char(((i + 1) << 4) | (in.ConsumeIntegral<std::uint8_t>() & 0x0F));
            pipeline.receive(frame);
            break;
        }
        case 7: {
            // LF, nine bytes, CR: a mode frame the framer accepts, whatever the bytes.
            const std::string body = in.ConsumeBytesAsString(9);
            pipeline.receive("\n" + QByteArray(body.data(), qsizetype(body.size())) + "\r");
            break;
        }
        default: {
            const std::string bytes = in.ConsumeRandomLengthString(64);
            pipeline.receive(QByteArray(bytes.data(), qsizetype(bytes.size())));
            ++ticks;
            break;
        }
        }
    }
    return 0;
}
