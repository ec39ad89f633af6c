#include "cli/row_file.h"

#include "cli/output_target.h"
#include "cli/row_writer.h"
#include "records/record_files.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/safe_file_writer.h"
#include "records/table_store_error.h"
#include "records/text_export.h"

#include <exception>

bool writeRowsToFile(const QList<LoggedRow>& rows, const QString& path, LoggerFormat format, QString* error)
{
    if (!isEndOfRunFormat(format)) {
        std::unique_ptr<RowWriter> writer = makeRowWriter(format);
        bool ok = writer->open(path);
        for (qsizetype i = 0; ok && i < rows.size(); ++i)
            ok = writer->write(rows[i], QString());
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
    if (format == LoggerFormat::Paradox) {
        const FileOutcome outcome = RecordFiles::SaveTableAsDB(table, path);
        // The table store's own sentence is the last paragraph of the window's message.
        return outcome.ok || cannot(outcome.message.section(QStringLiteral("\n\n"), -1));
    }
    // The window's tab-separated text, whatever the file's extension.
    QString reason;
    const bool written = SafeFileWriter::write(
        path,
        [&table](QIODevice& out) {
            try {
                TextExport::write(out, table.snapshot());
            } catch (const TableStoreError&) {
                return false; // the device failed; the writer has its reason
            }
            return true;
        },
        &reason);
    return written || cannot(reason);
}
