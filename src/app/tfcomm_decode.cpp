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

namespace {

constexpr int GridRepaintInterval = 50;

} // namespace

void TFCOMM::connectDecoding()
{
    ReadingPipeline& p = *pipeline_;
    connect(&p, &ReadingPipeline::frameDecoded, this, &TFCOMM::showLinkActive);
    p.segmentDecoder().setChartAxisRange = [this](double max, double min) { setChartAxisRange(max, min); };
    // The texts beside the panel change in the panel's pass, so the value
    // text and the LCD never show different readings.
    connect(&p.view(), &EvaluationView::changed, this, &TFCOMM::evaluationViewChanged);
    connect(&static_cast<LcdPanelWidget*>(Panel1)->pacer(), &RepaintPacer::pass, this, [this] {
        if (!evaluationTextsChanged_)
            return;
        evaluationTextsChanged_ = false;
        showEvaluationView();
    });
    // The records grid repaints at most every 50 ms, as when the port was
    // polled: a repaint of its cells costs more than the rest of a reading.
    gridPacer_ = new RepaintPacer(this);
    gridPacer_->setInterval(GridRepaintInterval);
    connect(gridPacer_, &RepaintPacer::pass, this, [this] {
        if (!DBGrid1->updatesEnabled())
            DBGrid1->setUpdatesEnabled(true);
    });
    p.setDecimalPointIsDot([this] { return checksystem->isChecked(); });
    // An error while handling a frame ends that frame's handling and is
    // shown without waiting; the link goes on with the next frame.
    p.setErrorHandler([this](const QString& message) { showReadingError(message); });

    T1HI->setValidator(new LimitTextValidator(T1HI));
    T1LO->setValidator(new LimitTextValidator(T1LO));
    bindEvaluatorHooks();
}

void TFCOMM::bindEvaluatorHooks()
{
    // The pipeline's own hooks serve the log and the chart; the window adds
    // its limit fields, the beep, its alarm switches and its chart widget.
    ReadingEvaluator::Hooks& hooks = pipeline_->hooks();
    hooks.T1HIText = [this] { return T1HI->text(); };
    hooks.T1LOText = [this] { return T1LO->text(); };
    hooks.beep = [] { QApplication::beep(); };
    hooks.setChartAxisRange = [this](double max, double min) { setChartAxisRange(max, min); };
    hooks.INDataToTable = [this] { INDataToTable(); };
    hooks.BtNewClick = [this] { BtNewClick(); };
    hooks.SetMaxBChecked = [this] { return Chtshow->SetMaxB->isChecked(); };
    hooks.SetMinBChecked = [this] { return Chtshow->SetMinB->isChecked(); };
}

void TFCOMM::LcdDisplay40V()
{
    pipeline_->decodeModeFrame();
}

void TFCOMM::LcdDisplay20V()
{
    pipeline_->decodeSegmentFrame();
}

void TFCOMM::showLinkActive()
{
    CONok->show();
    CONokN->hide();
}

void TFCOMM::setChartAxisRange(double max, double min)
{
    chartAxisMax_ = max;
    chartAxisMin_ = min;
    pipeline_->chart().setValueRange(min, max);
}

void TFCOMM::evaluationViewChanged()
{
    evaluationTextsChanged_ = true;
    static_cast<LcdPanelWidget*>(Panel1)->pacer().request();
}

void TFCOMM::holdGridToItsPace()
{
    gridPacer_->request();
    if (gridPacer_->isWaiting() && DBGrid1->updatesEnabled())
        DBGrid1->setUpdatesEnabled(false);
}

void TFCOMM::showEvaluationView()
{
    const EvaluationView& v = pipeline_->view();
    MaxText->setText(v.MaxText());
    MinText->setText(v.MinText());
    MaxTextU->setText(UnitGlyphs::toDisplay(v.MaxTextU()));
    MinTextU->setText(UnitGlyphs::toDisplay(v.MinTextU()));
    T1VALUE->setText(v.T1VALUE());
    judge->setText(v.judgeText());
    oltext->setVisible(v.oltextShown());
    const QColor colour = VerdictColours::of(v.verdict());
    if (colour.isValid()) {
        // The label is transparent over the lamp: its colour shows through the lamp, the text stays black.
        // A palette change repolishes the widget: only when the colour changes.
        if (judge->palette().color(QPalette::Window) != colour) {
            QPalette pal = judge->palette();
            pal.setColor(QPalette::Window, colour);
            judge->setPalette(pal);
        }
        Shape1->setBrushColor(colour);
        if (T1VALUE->palette().color(QPalette::Base) != colour) {
            QPalette value = T1VALUE->palette();
            value.setColor(QPalette::Base, colour);
            T1VALUE->setPalette(value);
        }
    }
}
