/*
 * A fixed view of the table's fields, rows, time format, stamps and generation, the last being
 * what RecordsTable::markSaved compares against.
 */
#include "records/records_snapshot.h"

#include "records/paradox_value.h"

RecordsSnapshot::RecordsSnapshot(
    QVector<FieldDef> fields, ParadoxRows rows, QString timeFormat, quint64 generation, RowStamps stamps)
    : fields_(std::move(fields))
    , rows_(std::move(rows))
    , timeFormat_(std::move(timeFormat))
    , generation_(generation)
    , stamps_(std::move(stamps))
{
    // Offsets are the running sum of field sizes: sizes 4, 8 and 2 give 0, 4 and 12.
    int offset = 0;
    for (const FieldDef& f : fields_) {
        offsets_.append(offset);
        offset += f.size;
    }
}

RecordsSnapshot RecordsSnapshot::share() const
{
    return RecordsSnapshot(fields_, rows_.snapshot(), timeFormat_, generation_, stamps_);
}

int RecordsSnapshot::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString RecordsSnapshot::displayText(qint64 row, int field) const
{
    // An out-of-range row or field gives empty text instead of reading outside a record.
    if (row < 0 || row >= rows_.count() || field < 0 || field >= fields_.size())
        return {};
    return ParadoxValue::toDisplay(fields_[field], rows_.row(row) + offsets_[field], timeFormat_);
}
