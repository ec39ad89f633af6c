// Record file commands of the main window: Save (text or Paradox), Open an
// earlier saved table, and the printed report through its preview.
#include "app/tfcomm.h"
#include "records/job_progress.h"
#include "records/reading_log.h"
#include "records/record_files.h"
#include "records/records_journal.h"
#include "records/records_table.h"
#include "records/statistics_text.h"
#include "records/table_readings.h"
#include "records/text_export.h"
#include "records/view/report_painter.h"

#include <QAction>
#include <QFileInfo>
#include <QTableView>
#include <QToolButton>

#include <new>
#include <optional>

namespace {

QMessageBox::Icon boxIcon(FileOutcome::Icon icon)
{
    switch (icon) {
    case FileOutcome::Icon::Information:
        return QMessageBox::Information;
    case FileOutcome::Icon::Warning:
        return QMessageBox::Warning;
    case FileOutcome::Icon::Critical:
        return QMessageBox::Critical;
    case FileOutcome::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void TFCOMM::connectRecordFiles()
{
    connect(files_.saveas, &QToolButton::clicked, this, &TFCOMM::saveasClick);
    connect(recording_.Save1, &QAction::triggered, this, &TFCOMM::saveasClick);
    connect(files_.OpenDataFiles, &QToolButton::clicked, this, &TFCOMM::SpeedButton2Click);
    connect(files_.BtPrint, &QToolButton::clicked, this, &TFCOMM::BtPrintClick);
}

void TFCOMM::setRecordFileDialogs(std::unique_ptr<RecordFileDialogs> dialogs)
{
    fileDialogs_ = std::move(dialogs);
}

void TFCOMM::setJobRunner(std::unique_ptr<JobRunner> runner)
{
    jobRunner_ = std::move(runner);
}

void TFCOMM::showFileOutcome(const FileOutcome& outcome)
{
    if (!outcome.message.isEmpty())
        showMessage(boxIcon(outcome.icon), outcome.message);
}

void TFCOMM::saveasClick()
{
    const QString fileName = fileDialogs_->saveFileName(this);
    if (fileName.isEmpty())
        return;
    if (!recording_.T20VDB->isOpen()) {
        showFileOutcome(RecordFiles::save(*recording_.T20VDB, fileName)); // says the table is closed
        return;
    }
    // The save walks the rows as they are now, on a worker thread; readings
    // logged meanwhile are kept and stay unsaved.
    FileOutcome outcome;
    try {
        const RecordsSnapshot rows = recording_.T20VDB->snapshot();
        JobProgress progress;
        jobRunner_->run(this, QStringLiteral("Saving %1...").arg(QFileInfo(fileName).fileName()), progress,
            [&] { outcome = RecordFiles::saveRows(rows, fileName, &progress); });
        if (outcome.ok) {
            recording_.T20VDB->markSaved(rows);
            // The journal settles a table's log as a whole. Rows logged while
            // the save ran are not in the file, so the log then stays open:
            // after a crash its rows are offered back rather than lost.
            if (recording_.T20VDB->unsavedRowCount() == 0)
                session_->recordsJournal().saved();
        }
    } catch (const std::bad_alloc&) {
        outcome = { false,
            TextExport::failureMessage(fileName)
                + QStringLiteral(
                    "\n\nThere is not enough memory to save the records. They are kept as they were."),
            FileOutcome::Icon::Critical };
    }
    // Writing the text walks the table to its end, so the grid shows the last row.
    if (outcome.ok && RecordFiles::formatFor(fileName) == RecordFiles::Format::Text
        && recording_.T20VDB->rowCount() > 0)
        recording_.DBGrid1->showTableRow(int(recording_.T20VDB->rowCount() - 1));
    showFileOutcome(outcome);
}

QString TFCOMM::openQuestion(qint64 unsaved)
{
    return QStringLiteral("%1 record(s) not saved will be lost.\nOpen the data file anyway?").arg(unsaved);
}

void TFCOMM::SpeedButton2Click()
{
    const QString fileName = fileDialogs_->openFileName(this);
    if (fileName.isEmpty())
        return;
    try {
        // The new file is read and checked first, on a worker thread while
        // readings go on being logged: one that fails, or an Open cancelled,
        // leaves the open table and its rows exactly as they were.
        RecordFiles::OpenCheck check;
        qint64 largestNumber = 0;
        JobProgress progress;
        try {
            jobRunner_->run(
                this, QStringLiteral("Opening %1...").arg(QFileInfo(fileName).fileName()), progress, [&] {
                    check = RecordFiles::readForOpen(*recording_.T20VDB, fileName, &progress);
                    if (check.table)
                        largestNumber = check.table->largestNumber();
                });
        } catch (const JobCancelled&) {
            return;
        }
        if (!check.table) {
            showFileOutcome(check.outcome);
            return;
        }
        // Opening drops the rows that were logged but never saved: ask first,
        // as the exits do, and drop at the answer what the question counted.
        if (recording_.T20VDB->isOpen() && recording_.T20VDB->unsavedRowCount() > 0
            && askToDropUnsaved(QMessageBox::Question, &TFCOMM::openQuestion) != QMessageBox::Yes)
            return;
        recording_.T20VDB->replaceWith(std::move(*check.table));
        // Rows logged into the opened table number on after its own.
        session_->pipeline().log().continueNumberingAfter(largestNumber);
    } catch (const std::bad_alloc&) {
        showMessage(QMessageBox::Critical,
            QStringLiteral("There is not enough memory to open %1.\n\nThe records table is kept as it was.")
                .arg(fileName));
        return;
    }
    session_->recordsJournal().dropped();
    session_->recordsJournal().beginTable(recording_.T20VDB->path(), recording_.T20VDB->rowCount());
}

void TFCOMM::BtPrintClick()
{
    // The report reads its rows from a snapshot as its pages are viewed or printed.
    try {
        std::optional<ReportPainter> report;
        try {
            report.emplace(recording_.T20VDB->snapshot());
            report->setStatistics(
                StatisticsText::lines(TableReadings::statisticsOf(recording_.T20VDB->snapshot())));
        } catch (const TableStoreError& e) {
            showMessage(QMessageBox::Critical, e.message());
            return;
        }
        if (report->rowCount() == 0) {
            showMessage(QMessageBox::Information, QStringLiteral("There are no records to print."));
            return;
        }
        fileDialogs_->previewReport(this, *report);
    } catch (const std::bad_alloc&) {
        showMessage(QMessageBox::Critical,
            QStringLiteral(
                "There is not enough memory to show the report. The records are kept as they were."));
    }
}
