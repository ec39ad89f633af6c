#pragma once

#include "decode/panel_model.h"
#include "decode/view/repaint_pacer.h"

#include <QPointer>
#include <QWidget>

class QPainter;

/**
 * The virtual LCD `Panel1`: a thin view of a PanelModel, 285 x 154 pixels,
 * light grey with a lowered bevel. Digits are drawn as seven-segment
 * figures with faint unlit segments, annunciators as the symbols they stand
 * for, and the bar graph as a row of segments over a scale.
 *
 * Model changes are paced: the panel repaints at once when its last pass
 * is at least RepaintInterval milliseconds old, otherwise at the next
 * RepaintInterval boundary, however fast frames arrive. Views that must
 * change together with the panel (the value texts beside it) ask the same
 * pacer and update on its pass.
 */
class LcdPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int RepaintInterval = RepaintPacer::Interval;

    explicit LcdPanelWidget(PanelModel* model, QWidget* parent = nullptr);

    PanelModel* model() const { return model_; }
    /** The pacer of the panel's repaints; its pass() is when the panel updates. */
    RepaintPacer& pacer() { return pacer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void modelChanged();
    void repaintIfChanged();
    void paintPanel(QPainter& p) const;
    void paintElement(QPainter& p, PanelModel::Element e) const;
    void paintDigit(QPainter& p, PanelModel::Element e) const;
    void paintBar(QPainter& p) const;

    QPointer<PanelModel> model_;
    RepaintPacer pacer_;
    bool modelChanged_ = false;
};
