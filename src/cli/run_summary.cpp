/*
 * Collects reading statistics for a run and reports them once at the end, as prefixed lines on the
 * error stream and, when a path is given, as an indented JSON file.
 */
#include "cli/run_summary.h"

#include "records/safe_file_writer.h"
#include "records/statistics_text.h"

#include <QJsonDocument>

RunSummary::RunSummary(std::FILE* err, bool print, QString jsonPath)
    : err_(err)
    , print_(print)
    , jsonPath_(std::move(jsonPath))
{
}

bool RunSummary::finish(QString* error)
{
    // A second call does nothing and returns true, even when the first one failed to write the
    // file.
    if (finished_)
        return true;
    finished_ = true;
    const auto summaries = statistics_.summaries();
    if (print_) {
        for (const QString& line : StatisticsText::lines(summaries))
            std::fprintf(err_, "brenmoor5082-log: %s\n", line.toLocal8Bit().constData());
        std::fflush(err_);
    }
    if (jsonPath_.isEmpty())
        return true;
    QString reason;
    const QByteArray bytes = QJsonDocument(StatisticsText::json(summaries)).toJson(QJsonDocument::Indented);
    if (SafeFileWriter::write(jsonPath_, bytes, &reason))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(jsonPath_, reason);
    return false;
}
