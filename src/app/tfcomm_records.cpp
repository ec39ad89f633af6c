// Reading log and trend chart: the window's handlers for the log options,
// the Record menu, the chart's tool row and the Graphic menu.
#include "app/file_dialog_places.h"
#include "app/graphic_save.h"
#include "app/records_grid_pace.h"
#include "app/tfcomm.h"
#include "records/chart_pager.h"
#include "records/reading_log.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

#include <exception>

void TFCOMM::connectRecording()
{
    MeterSession& session = *session_;
    ReadingLog& log = session.pipeline().log();
    session.setSampling(recording_.RecordSI->isChecked());
    session.setLogRepeats(recording_.RepeatSet->isChecked());
    session.setIntervalText(recording_.RecordSITime->text());
    // Digits only (the key filter), nine at most so the interval always converts.
    recording_.RecordSITime->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}")), recording_.RecordSITime));
    connect(recording_.RecordSI, &QCheckBox::toggled, &session, &MeterSession::setSampling);
    connect(recording_.RepeatSet, &QCheckBox::toggled, &session, &MeterSession::setLogRepeats);
    connect(recording_.RepeatSet, &QCheckBox::clicked, this, &TFCOMM::btFillClick);
    connect(recording_.RecordSITime, &QLineEdit::textChanged, this, &TFCOMM::RecordSITimeChange);
    connect(&log, &ReadingLog::rowRefused, this, [this](const QString& message, qint64 unlogged) {
        readingNotice_->show(message, ReadingLog::unloggedMessage(unlogged));
    });
    connect(&log, &ReadingLog::limitReached, this, [this](qint32 limit) {
        // Once, without a modal box: the meter link keeps running behind it.
        auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
            ReadingLog::limitReachedMessage(limit), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });

    connect(recording_.RecordNew, &QToolButton::clicked, this, &TFCOMM::RecordNewClick);
    connect(recording_.New1, &QAction::triggered, this, &TFCOMM::RecordNewClick);
    connect(recording_.N10001, &QAction::triggered, this, &TFCOMM::N10001Click);
    connect(recording_.N50001, &QAction::triggered, this, &TFCOMM::N50001Click);
    connect(recording_.N100001, &QAction::triggered, this, &TFCOMM::N100001Click);
    connect(recording_.N500001, &QAction::triggered, this, &TFCOMM::N500001Click);
    connect(recording_.N1000001, &QAction::triggered, this, &TFCOMM::N1000001Click);
    connect(recording_.limitess, &QAction::triggered, this, &TFCOMM::limitessClick);

    connect(chart_.First1, &QAction::triggered, this, &TFCOMM::BtFirstClick);
    connect(chart_.Previous1, &QAction::triggered, this, &TFCOMM::BTPreviousClick);
    connect(chart_.Next1, &QAction::triggered, this, &TFCOMM::BtNextClick);
    connect(chart_.Last1, &QAction::triggered, this, &TFCOMM::BTlastClick);
    connect(chart_.New2, &QAction::triggered, this, &TFCOMM::BtNewClick);
    connect(chart_.Save2, &QAction::triggered, this, &TFCOMM::BtSaveClick);
    connect(chart_.Chtshow, &TrendChartWidget::saveRequested, this, &TFCOMM::BtSaveClick);
    connect(chart_.Fill1, &QAction::triggered, this, &TFCOMM::FillClick);
    connect(chart_.Chtshow, &TrendChartWidget::fillChanged, chart_.Fill1, &QAction::setChecked);
    connect(chart_.Chtshow, &TrendChartWidget::conversionFailed, this,
        [this](const QString& message) { showMessage(QMessageBox::Critical, message); });
    connect(
        chart_.Chtshow, &TrendChartWidget::highAlarmLimitChanged, &session, &MeterSession::setHighAlarmLimit);
    connect(
        chart_.Chtshow, &TrendChartWidget::lowAlarmLimitChanged, &session, &MeterSession::setLowAlarmLimit);
}

QString TFCOMM::recordNewQuestion(qint64 unsaved)
{
    return (unsaved == 1 ? QStringLiteral("1 record has not been saved.")
                         : QStringLiteral("%1 records have not been saved.").arg(unsaved))
        + QStringLiteral("\nDelete the records anyway?");
}

ChartPager& TFCOMM::chartPager()
{
    return session_->pipeline().chart();
}

ReadingLog& TFCOMM::readingLog()
{
    return session_->pipeline().log();
}

void TFCOMM::INDataToTable()
{
    // The records grid moves at its own pace: a move costs more than the rest of a reading.
    const RecordsGridPace::Reading reading(*gridPace_);
    try {
        session_->pipeline().log().INDataToTable(session_->pipeline().reading());
    } catch (const std::exception& e) {
        // An interval text that is no number: one box at a time, never waiting.
        showReadingError(QString::fromUtf8(e.what()));
    }
}

void TFCOMM::RecordNewClick()
{
    // One click beside Open and Save must not wipe rows that were never saved.
    // The rows go in this handler, at the answer, and they are the ones the
    // question counted at that moment: its count follows the rows logged
    // while it stands.
    if (recording_.T20VDB->unsavedRowCount() > 0
        && askToDropUnsaved(QMessageBox::Question, &TFCOMM::recordNewQuestion) != QMessageBox::Yes)
        return;
    try {
        session_->pipeline().log().RecordNewClick();
    } catch (const std::exception& e) {
        showMessage(QMessageBox::Critical, QString::fromUtf8(e.what()));
        return;
    }
    // Told after the fact, without waiting: the link goes on logging.
    recordNotice_->show(ReadingLog::recordDeletedMessage());
}

void TFCOMM::chooseRecordLimit(QAction* item)
{
    const QList<QAction*> items = recording_.limitItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setChecked(items[i] == item);
        if (items[i] == item)
            session_->setRecordLimit(ReadingLog::limitItems()[i].limit);
    }
}

void TFCOMM::N10001Click()
{
    chooseRecordLimit(recording_.N10001);
}

void TFCOMM::N50001Click()
{
    chooseRecordLimit(recording_.N50001);
}

void TFCOMM::N100001Click()
{
    chooseRecordLimit(recording_.N100001);
}

void TFCOMM::N500001Click()
{
    chooseRecordLimit(recording_.N500001);
}

void TFCOMM::N1000001Click()
{
    chooseRecordLimit(recording_.N1000001);
}

void TFCOMM::limitessClick()
{
    chooseRecordLimit(recording_.limitess);
}

void TFCOMM::RecordSITimeChange()
{
    try {
        session_->changeIntervalText(recording_.RecordSITime->text());
    } catch (const std::exception& e) {
        showMessage(QMessageBox::Critical, QString::fromUtf8(e.what()));
    }
}

void TFCOMM::TrecordTimer()
{
    session_->sampleTick();
}

void TFCOMM::BtFirstClick()
{
    session_->pipeline().chart().BtFirstClick();
}

void TFCOMM::BTPreviousClick()
{
    session_->pipeline().chart().BTPreviousClick();
}

void TFCOMM::BtNextClick()
{
    session_->pipeline().chart().BtNextClick();
}

void TFCOMM::BTlastClick()
{
    session_->pipeline().chart().BTlastClick();
}

void TFCOMM::DELDATAClick()
{
    session_->pipeline().chart().DELDATAClick();
}

void TFCOMM::BtNewClick()
{
    chart_.Chtshow->BtNewClick();
}

void TFCOMM::BtSaveClick()
{
    // In the folder a picture was last saved in, else the home folder.
    const QString dialogName = QStringLiteral("GraphicSaveDialog");
    const QString folder = dialogPlaces_->of(dialogName).folder;
    const QString suggested = folder.isEmpty()
        ? TrendChartWidget::bitmapPath()
        : QDir(folder).filePath(QFileInfo(TrendChartWidget::bitmapPath()).fileName());
    const QString saved = GraphicSave::run(this, *chart_.Chtshow, *graphicDialog_, *asker_, suggested);
    if (!saved.isEmpty())
        dialogPlaces_->rememberChoice(dialogName, saved, QString());
}

void TFCOMM::setGraphicSaveDialog(std::unique_ptr<GraphicSaveDialog> dialog)
{
    graphicDialog_ = std::move(dialog);
}

void TFCOMM::ShowSeries(int index)
{
    session_->pipeline().chart().ShowSeries(index);
}

void TFCOMM::btFillClick()
{
    chart_.Chtshow->btFillClick();
}

void TFCOMM::FillClick()
{
    // The menu has toggled its own check already; the Fill box decides.
    const bool fill = !chart_.Chtshow->BtFill->isChecked();
    chart_.Fill1->setChecked(fill);
    chart_.Chtshow->BtFill->setChecked(fill);
    btFillClick();
}

void TFCOMM::MaxrecordExit()
{
    try {
        session_->pipeline().chart().MaxrecordExit(chart_.Chtshow->Maxrecord->text());
    } catch (const std::exception& e) {
        showMessage(QMessageBox::Critical, QString::fromUtf8(e.what()));
    }
}

void TFCOMM::TbFdClick()
{
    chart_.Chtshow->TbFdClick();
}
