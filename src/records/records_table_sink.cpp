/*
 * Turns each logged row into one appended table row: the table starts a row, each field is set by
 * name, the date-time stamp is attached and the row is posted. appendRecord also reports the row
 * to the journal when one is attached, while restoreRecord adds it without doing so. Emptying
 * clears the rows held in memory and passes the table's path to the journal.
 */
#include "records/records_table_sink.h"

#include "records/records_journal.h"
#include "records/records_table.h"

void RecordsTableSink::appendRecord(const LoggedRow& row)
{
    appendToTable(row);
    if (journal_)
        journal_->rowAppended(row);
}

void RecordsTableSink::restoreRecord(const LoggedRow& row)
{
    appendToTable(row);
}

void RecordsTableSink::appendToTable(const LoggedRow& row)
{
    // If any setField below throws, it drops the pending row, so post() never adds a half-filled
    // row. The names are matched without regard to case.
    table_.append();
    table_.setField(QStringLiteral("value"), row.value);
    table_.setField(QStringLiteral("Nval"), row.Nval);
    table_.setField(QStringLiteral("time"), row.time);
    table_.setField(QStringLiteral("no"), qint64(row.no));
    table_.setField(QStringLiteral("DC/AC"), row.acDc);
    table_.setField(QStringLiteral("unit"), row.unit);
    table_.setField(QStringLiteral("Auto"), row.autoText);
    table_.setStamp(row.stamp);
    table_.post();
}

bool RecordsTableSink::hasRecords() const
{
    return table_.isOpen() && !table_.isEmpty();
}

void RecordsTableSink::emptyRecords()
{
    table_.emptyTable();
    if (journal_)
        journal_->emptied(table_.path());
}
