// Glue of the reading path: framer -> decoder -> evaluation -> window views.
#include "app/records_grid_view.h"
#include "app/shape_circle.h"
#include "app/tfcomm.h"
#include "decode/unit_glyphs.h"
#include "decode/view/lcd_panel_widget.h"
#include "decode/view/limit_text_validator.h"
#include "decode/view/verdict_colours.h"
#include "records/chart_pager.h"
#include "records/view/trend_chart_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <exception>

void TFCOMM::connectDecoding()
{
    MeterSession& session = *session_;
    ReadingPipeline& p = session.pipeline();
    connect(&session, &MeterSession::readingDecoded, this, &TFCOMM::showLinkActive);
    p.segmentDecoder().setChartAxisRange = [this](double max, double min) { setChartAxisRange(max, min); };
    // The texts beside the panel change in the panel's pass, so the value
    // text and the LCD never show different readings.
    connect(&p.view(), &EvaluationView::changed, this, &TFCOMM::evaluationViewChanged);
    connect(&static_cast<LcdPanelWidget*>(display_.Panel1)->pacer(), &RepaintPacer::pass, this, [this] {
        if (!evaluationTextsChanged_)
            return;
        evaluationTextsChanged_ = false;
        showEvaluationView();
    });
    // An error while handling a frame ends that frame's handling and is
    // shown without waiting; the link goes on with the next frame.
    connect(&session, &MeterSession::readingError, this, &TFCOMM::showReadingError);

    limits_.T1HI->setValidator(new LimitTextValidator(limits_.T1HI));
    limits_.T1LO->setValidator(new LimitTextValidator(limits_.T1LO));
    bindEvaluatorHooks();
    bindReadingSettings();
}

void TFCOMM::bindEvaluatorHooks()
{
    // The pipeline's own hooks serve the log and the chart; the window adds
    // the beep and its chart widget.
    ReadingEvaluator::Hooks& hooks = session_->pipeline().hooks();
    hooks.beep = [] { QApplication::beep(); };
    hooks.setChartAxisRange = [this](double max, double min) { setChartAxisRange(max, min); };
    hooks.INDataToTable = [this] { INDataToTable(); };
    hooks.restartChart = [this] { BtNewClick(); };
}

void TFCOMM::bindReadingSettings()
{
    // The decimal mark, the limits and the alarm switches go to the session
    // as they are now and whenever they change.
    MeterSession& s = *session_;
    s.setDecimalPointIsDot(connection_.checksystem->isChecked());
    s.setHighLimitText(limits_.T1HI->text());
    s.setLowLimitText(limits_.T1LO->text());
    s.setHighAlarm(chart_.Chtshow->SetMaxB->isChecked());
    s.setLowAlarm(chart_.Chtshow->SetMinB->isChecked());
    connect(connection_.checksystem, &QCheckBox::toggled, &s, &MeterSession::setDecimalPointIsDot);
    connect(limits_.T1HI, &QLineEdit::textChanged, &s, &MeterSession::setHighLimitText);
    connect(limits_.T1LO, &QLineEdit::textChanged, &s, &MeterSession::setLowLimitText);
    connect(chart_.Chtshow->SetMaxB, &QCheckBox::toggled, &s, &MeterSession::setHighAlarm);
    connect(chart_.Chtshow->SetMinB, &QCheckBox::toggled, &s, &MeterSession::setLowAlarm);
}

void TFCOMM::LcdDisplay40V()
{
    session_->pipeline().decodeModeFrame();
}

void TFCOMM::LcdDisplay20V()
{
    session_->pipeline().decodeSegmentFrame();
}

void TFCOMM::showLinkActive()
{
    connection_.CONok->show();
    connection_.CONokN->hide();
}

void TFCOMM::setChartAxisRange(double max, double min)
{
    chartAxisMax_ = max;
    chartAxisMin_ = min;
    session_->pipeline().chart().setValueRange(min, max);
}

void TFCOMM::evaluationViewChanged()
{
    evaluationTextsChanged_ = true;
    static_cast<LcdPanelWidget*>(display_.Panel1)->pacer().request();
}

void TFCOMM::showEvaluationView()
{
    const EvaluationView& v = session_->pipeline().view();
    display_.MaxText->setText(v.MaxText());
    display_.MinText->setText(v.MinText());
    display_.MaxTextU->setText(UnitGlyphs::toDisplay(v.MaxTextU()));
    display_.MinTextU->setText(UnitGlyphs::toDisplay(v.MinTextU()));
    // A line edit lays its text out again even when it is the same.
    if (limits_.T1VALUE->text() != v.T1VALUE())
        limits_.T1VALUE->setText(v.T1VALUE());
    limits_.judge->setText(v.judgeText());
    display_.oltext->setVisible(v.oltextShown());
    const QColor colour = VerdictColours::of(v.verdict());
    if (colour.isValid())
        showVerdictColour(colour);
}
