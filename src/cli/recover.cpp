/*
 * Two command-line actions on the journal's unsaved runs: listing them as tab-separated lines, and
 * writing one run's rows to a file. Both open the journal through openJournal, which prints any
 * message on the error stream and gives up only on an outright failure. Recovery checks the output
 * before the journal is touched, then picks a run and takes its rows back through a
 * RecordsJournal. It marks them saved only after writeRowsToFile succeeded, so a failed write
 * leaves them to be offered again.
 */
#include "cli/recover.h"

#include "cli/output_target.h"
#include "cli/row_file.h"
#include "records/journal.h"
#include "records/records_journal.h"

#include <optional>

namespace {

void say(std::FILE* err, const QString& line)
{
    std::fprintf(err, "brenmoor5082-log: %s\n", qPrintable(line));
}

/** The journal, opened; nothing (said on @p err) when it cannot be read. */
bool openJournal(Journal& journal, std::FILE* err)
{
    const Journal::OpenResult opened = journal.open();
    if (opened.outcome == Journal::OpenResult::Outcome::Opened)
        return true;
    say(err, opened.message);
    // Any outcome other than Opened or Failed is only reported: its message is printed and the
    // journal is used anyway.
    return opened.outcome != Journal::OpenResult::Outcome::Failed;
}

QString orDash(const QString& text)
{
    // Keeps every tab-separated column non-empty, so a missing start time or source cannot shift
    // the fields of a line.
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

int listUnsavedRuns(std::FILE* out, std::FILE* err)
{
    Journal journal;
    if (!openJournal(journal, err))
        return LoggerExit::RuntimeError;
    const QList<Journal::UnsavedLog> runs = journal.unsavedLogs();
    if (runs.isEmpty())
        say(err, QStringLiteral("the journal %1 holds no unsaved runs").arg(journal.path()));
    for (const Journal::UnsavedLog& run : runs) {
        std::fprintf(out, "%lld\t%s\t%s\t%s\t%lld\n", static_cast<long long>(run.number),
            qPrintable(orDash(run.started.toString(Qt::ISODate))), qPrintable(orDash(run.source)),
            qPrintable(orDash(run.variant)), static_cast<long long>(run.rows));
    }
    // A failed flush of the output, such as into a closed pipe, makes the exit code RuntimeError
    // even though every line was formatted.
    return std::fflush(out) == 0 ? LoggerExit::Ok : LoggerExit::RuntimeError;
}

int recoverFromJournal(const LoggerOptions& options, std::FILE* err)
{
    if (const auto refused = checkOutput(options.recoverFile, options.format)) {
        say(err, refused->message);
        return refused->exitCode;
    }
    Journal journal;
    if (!openJournal(journal, err))
        return LoggerExit::RuntimeError;
    const QList<Journal::UnsavedLog> runs = journal.unsavedLogs();
    std::optional<Journal::UnsavedLog> run;
    // Run 0 asks for the last run in the journal's list: with runs 3 and 5 unsaved it takes 5,
    // while a requested run 4 matches nothing in the loop and fails below.
    if (options.run == 0 && !runs.isEmpty())
        run = runs.last(); // the most recent start
    for (const Journal::UnsavedLog& r : runs)
        if (options.run != 0 && r.number == options.run)
            run = r;
    if (!run && options.run != 0) {
        say(err,
            QStringLiteral("the journal %1 holds no unsaved run %2 (brenmoor5082-log --list-runs lists them)")
                .arg(journal.path())
                .arg(options.run));
        return LoggerExit::RuntimeError;
    }
    if (!run) {
        say(err, QStringLiteral("the journal %1 holds no unsaved readings").arg(journal.path()));
        return LoggerExit::Ok;
    }

    // The rows join a log of their own, for the file they go to; saved once written.
    RecordsJournal records(journal, options.variantName);
    records.beginTable(options.recoverFile, 0);
    RecordsJournal::Offer offer;
    offer.logs = { run->log };
    offer.rows = run->rows;
    offer.first = run->first;
    offer.last = run->last;
    const QList<LoggedRow> rows = records.takeBack(offer);
    QString error;
    if (!writeRowsToFile(rows, options.recoverFile, options.format, &error)) {
        say(err, QStringLiteral("%1; the rows stay in the journal").arg(error));
        records.stopped();
        return LoggerExit::RuntimeError;
    }
    records.saved();
    // A commit that does not finish only warns: the file is already written, so the exit code
    // stays Ok.
    if (!journal.waitForCommitted())
        say(err,
            QStringLiteral("the journal %1 cannot be written (%2): the rows may be offered again")
                .arg(journal.path(), journal.problem()));
    say(err,
        QStringLiteral("%1 readings of run %2 (started %3, from %4) logged from %5 to %6 written to %7")
            .arg(rows.size())
            .arg(run->number)
            .arg(orDash(run->started.toString(Qt::ISODate)), orDash(run->source),
                run->first.toString(Qt::ISODate), run->last.toString(Qt::ISODate),
                outputName(options.recoverFile)));
    return LoggerExit::Ok;
}
