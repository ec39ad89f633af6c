/*
 * Turns the rows of a records table into readings. The constructor looks up the named fields once,
 * leaving -1 for any that is absent. read copies one record into a reused buffer and decodes its
 * number, value, unit and time. unitOf interns unit and AC/DC pairs, and placeOnTimeLine turns a
 * time of day into milliseconds since 1970 with the table's row stamps. Both helpers keep state
 * from the row before, so rows must be read in ascending order. statisticsOf walks every row
 * through a fresh reader into ReadingStatistics.
 */
#include "records/table_readings.h"

#include "records/cp1252.h"
#include "records/paradox_value.h"
#include "records/records_snapshot.h"

#include <cstring>

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
/** Julian day of 1 January 1970. */
constexpr qint64 kEpochJulianDay = 2'440'588;

qint64 dayStart(const RowStamps::Day& day)
{
    // Local midnight of the day in UTC milliseconds: days since 1970 times a day, less the day's
    // offset; 2 January 1970 at +3600 s gives 86,400,000 - 3,600,000 = 82,800,000.
    return (day.date.toJulianDay() - kEpochJulianDay) * kMsecsPerDay - qint64(day.offsetSeconds) * 1000;
}

std::string_view alphaText(const FieldDef& field, const char* p)
{
    // Bounded by the field width, so text filling the whole field is read without a terminator.
    return { p, ::strnlen(p, size_t(field.size)) };
}

} // namespace

TableReadings::TableReadings(const RecordsSnapshot& rows)
    : rows_(&rows)
    , number_(rows.fieldIndex(QStringLiteral("No")))
    , time_(rows.fieldIndex(QStringLiteral("Time")))
    , acDcField_(rows.fieldIndex(QStringLiteral("DC/AC")))
    , value_(rows.fieldIndex(QStringLiteral("Value")))
    , unit_(rows.fieldIndex(QStringLiteral("Unit")))
{
}

bool TableReadings::anyDated() const
{
    return rows_->rowCount() > 0 && rows_->stamps().firstDated() >= 0;
}

int TableReadings::unitOf(const char* record)
{
    // The key is the raw unit bytes, a NUL, then the raw AC/DC bytes, so a repeated unit is
    // recognised before any decoding.
    std::string key;
    if (unit_ >= 0)
        key = std::string(alphaText(rows_->fields()[unit_], record + rows_->fieldOffset(unit_)));
    key.push_back('\0');
    if (acDcField_ >= 0)
        key.append(alphaText(rows_->fields()[acDcField_], record + rows_->fieldOffset(acDcField_)));
    // Cache hit: the row has the same raw texts as the previous one.
    if (lastUnit_ >= 0 && key == lastUnitKey_)
        return lastUnit_;
    lastUnitKey_ = key;
    // alphaText stops at the first NUL, so the unit part holds none and the first NUL found is the
    // separator.
    const size_t split = key.find('\0');
    const auto text = [](std::string_view bytes) {
        return Cp1252::decode(bytes.data(), qsizetype(bytes.size())).trimmed();
    };
    const Unit unit { text(std::string_view(key).substr(0, split)),
        text(std::string_view(key).substr(split + 1)) };
    // Compared after decoding and trimming, so raw texts that differ only in padding share one
    // index.
    for (size_t i = 0; i < units_.size(); ++i) {
        if (units_[i].unit == unit.unit && units_[i].acDc == unit.acDc)
            return lastUnit_ = int(i);
    }
    units_.push_back(unit);
    return lastUnit_ = int(units_.size() - 1);
}

std::optional<qint64> TableReadings::placeOnTimeLine(qint64 row, int msecsOfDay, bool& onCalendar)
{
    // A dated row also sets the day for the undated rows after it, and their rollover check
    // restarts from its time.
    if (const RowStamps::Day* day = rows_->stamps().dayOf(row)) {
        onCalendar = true;
        undatedDay_ = dayStart(*day);
        undatedOnCalendar_ = true;
        lastUndatedMsecs_ = msecsOfDay;
        return dayStart(*day) + msecsOfDay;
    }
    // The first undated row borrows the day of the first dated row in the table, which may come
    // after it, or day 0 when there is none; later undated rows move a day on when their time is
    // earlier than the previous one's (23:59:50, then 00:00:05).
    if (!undatedDay_) {
        const qint64 first = rows_->stamps().firstDated();
        const RowStamps::Day* day = first >= 0 ? rows_->stamps().dayOf(first) : nullptr;
        undatedDay_ = day ? dayStart(*day) : 0;
        undatedOnCalendar_ = day != nullptr;
    } else if (msecsOfDay < lastUndatedMsecs_) {
        *undatedDay_ += kMsecsPerDay;
    }
    onCalendar = undatedOnCalendar_;
    lastUndatedMsecs_ = msecsOfDay;
    return *undatedDay_ + msecsOfDay;
}

TableReadings::Reading TableReadings::read(qint64 row)
{
    Reading r;
    // A copy: the fallback to a field's display text reads the rows again.
    record_.resize(size_t(rows_->rows().recordSize()));
    rows_->rows().read(row, record_.data());
    const char* record = record_.data();
    // Without a usable "No", the number is the row's position from 1.
    r.number = row + 1;
    if (number_ >= 0) {
        const FieldDef& field = rows_->fields()[number_];
        // Only integer field types are read as the number; others keep the position.
        if (field.type == FieldType::Long || field.type == FieldType::Short
            || field.type == FieldType::AutoInc) {
            if (const auto v = ParadoxValue::readInt(record + rows_->fieldOffset(number_), field.size))
                r.number = *v;
        }
    }
    if (value_ >= 0) {
        const FieldDef& field = rows_->fields()[value_];
        // Alpha values are parsed from the copied bytes; other types go through displayText, which
        // reads the row again.
        if (field.type == FieldType::Alpha)
            r.value = ScaledValue::parse(alphaText(field, record + rows_->fieldOffset(value_)));
        else
            r.value = ScaledValue::parse(rows_->displayText(row, value_));
    }
    if (unit_ >= 0)
        r.unit = unitOf(record);
    if (time_ >= 0) {
        const FieldDef& field = rows_->fields()[time_];
        const char* p = record + rows_->fieldOffset(time_);
        int msecs = -1;
        if (field.type == FieldType::Time) {
            // Read as a 4-byte integer of milliseconds since midnight; a value outside one day
            // leaves the row without a time.
            if (const auto v = ParadoxValue::readInt(p, 4); v && *v >= 0 && *v < kMsecsPerDay)
                msecs = int(*v);
        } else if (const QTime time = ParadoxValue::toVariant(field, p).toTime(); time.isValid()) {
            msecs = time.msecsSinceStartOfDay();
        }
        // A row without a valid time keeps msecs empty and onCalendar false.
        if (msecs >= 0)
            r.msecs = placeOnTimeLine(row, msecs, r.onCalendar);
    }
    return r;
}

QList<ReadingStatistics::Summary> TableReadings::statisticsOf(const RecordsSnapshot& rows)
{
    TableReadings readings(rows);
    ReadingStatistics statistics;
    // A table without "Value" or "Unit" yields no summaries.
    if (!readings.hasReadings())
        return {};
    // Maps the reader's unit index to the statistics' unit index; filled lazily, with -1 meaning
    // not yet registered.
    std::vector<int> index;
    for (qint64 row = 0; row < rows.rowCount(); ++row) {
        const Reading r = readings.read(row);
        // Rows without a unit are left out of the statistics, even as overloads.
        if (r.unit < 0)
            continue;
        if (size_t(r.unit) >= index.size())
            index.resize(size_t(r.unit) + 1, -1);
        int& unit = index[size_t(r.unit)];
        if (unit < 0)
            unit = statistics.unitIndex(
                readings.units()[size_t(r.unit)].unit, readings.units()[size_t(r.unit)].acDc);
        std::optional<double> value;
        if (r.value)
            value = r.value->value();
        statistics.addValue(unit, r.number, value, r.msecs, r.onCalendar);
    }
    return statistics.summaries();
}
