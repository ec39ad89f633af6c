/*
 * Mirrors the records table's life into the journal: beginTable opens a log tagged with the time,
 * source, variant and table, and the row, save and drop calls act on that log only once one
 * exists, since log_ stays 0 until then. At start-up, offer and question present logs left unsaved
 * by ended programs, and takeBack or decline settles them.
 */
#include "records/records_journal.h"

#include "records/journal.h"

#include <QLocale>

RecordsJournal::RecordsJournal(Journal& journal, QString variant)
    : journal_(journal)
    , variant_(std::move(variant))
{
}

// Replaces the current log id without marking the previous log; emptied() discards it before
// calling this.
void RecordsJournal::beginTable(const QString& table, qint64 /*baseRows: not journaled*/)
{
    log_ = journal_.startLog(QDateTime::currentDateTime(), source_, variant_, table);
}

void RecordsJournal::setSource(const QString& source)
{
    // The source is kept even while no log exists, so the next beginTable records it.
    if (source == source_)
        return;
    source_ = source;
    if (log_)
        journal_.setSource(log_, source);
}

void RecordsJournal::rowAppended(const LoggedRow& row)
{
    if (log_)
        journal_.append(log_, row);
}

void RecordsJournal::saved()
{
    if (log_)
        journal_.markSaved(log_);
}

void RecordsJournal::dropped()
{
    if (log_)
        journal_.markDiscarded(log_);
}

void RecordsJournal::emptied(const QString& table)
{
    dropped();
    beginTable(table, 0);
}

void RecordsJournal::stopped()
{
    journal_.commit();
}

std::optional<RecordsJournal::Offer> RecordsJournal::offer()
{
    Offer offer;
    // Summed over every unsaved log, with first and last the earliest and latest across them; when
    // the logs hold zero rows in all, no offer is made.
    for (const Journal::UnsavedLog& log : journal_.unsavedLogs()) {
        offer.logs.append(log.log);
        offer.rows += log.rows;
        if (!offer.first.isValid() || log.first < offer.first)
            offer.first = log.first;
        if (!offer.last.isValid() || log.last > offer.last)
            offer.last = log.last;
    }
    if (offer.rows == 0)
        return std::nullopt;
    return offer;
}

QString RecordsJournal::question(const Offer& offer)
{
    const QLocale locale = QLocale::system();
    const QString time = QStringLiteral("HH:mm:ss");
    const QString first = offer.first.toString(time);
    // A log that ran past midnight names the day it ended as well.
    QString last = offer.last.toString(time);
    if (offer.last.date() != offer.first.date())
        last = locale.toString(offer.last.date(), QLocale::LongFormat) + QLatin1Char(' ') + last;
    const QString day = locale.toString(offer.first.date(), QLocale::LongFormat);
    if (offer.rows == 1)
        return QStringLiteral("1 reading logged on %1 at %2 was not saved. Restore it?").arg(day, first);
    return QStringLiteral("%1 readings logged on %2 from %3 to %4 were not saved. Restore them?")
        .arg(offer.rows)
        .arg(day, first, last);
}

QList<LoggedRow> RecordsJournal::takeBack(const Offer& offer)
{
    // Rows are read before adopt hands the logs to the current log; with no current log the rows
    // are still returned and the logs are left as they were.
    QList<LoggedRow> rows = journal_.unsavedRows(offer.logs);
    if (log_)
        journal_.adopt(offer.logs, log_);
    return rows;
}

void RecordsJournal::decline(const Offer& offer)
{
    for (qint64 log : offer.logs)
        journal_.markDiscarded(log);
}
