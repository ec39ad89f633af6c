/*
 * Writes a finished list of logged rows to one file in the chosen format, returning false with a
 * message in error when it fails. Streamed formats go through a RowWriter, line by line. The
 * formats written at the end of a run are rebuilt as a RecordsTable and saved from its snapshot.
 */
#include "cli/row_file.h"

#include "cli/output_target.h"
#include "cli/row_writer.h"
#include "records/record_files.h"
#include "records/records_snapshot.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"

#include <exception>

bool writeRowsToFile(const QList<LoggedRow>& rows, const QString& path, LoggerFormat format, QString* error)
{
    if (!isEndOfRunFormat(format)) {
        std::unique_ptr<RowWriter> writer = makeRowWriter(format);
        bool ok = writer->open(path);
        for (qsizetype i = 0; ok && i < rows.size(); ++i)
            ok = writer->write(rows[i], QString());
        // A failed write skips close(), and the writer's destructor closes the descriptor instead;
        // errorText() names the failure either way.
        if (!ok || !writer->close()) {
            *error = writer->errorText();
            return false;
        }
        return true;
    }
    const auto cannot = [&](const QString& reason) {
        *error = QStringLiteral("cannot write %1: %2").arg(outputName(path), reason);
        return false;
    };
    RecordsTable table;
    try {
        table.openTemplate();
        RecordsTableSink sink(table);
        for (const LoggedRow& row : rows)
            sink.restoreRecord(row);
    } catch (const std::exception& e) {
        return cannot(QString::fromUtf8(e.what()));
    }
    // The window's writer of the format, whatever the file's extension.
    const RecordsSnapshot snapshot = table.snapshot();
    const FileOutcome outcome = recordFormatEntry(format).save(snapshot, snapshot.stamps(), path, nullptr);
    return outcome.ok || cannot(outcome.reason);
}
