#pragma once

#include "decode/panel_model.h"
#include "decode/view/lit_sprites.h"
#include "decode/view/repaint_pacer.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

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
    void paintPanel(QPainter& p);
    /** The parts that never change: background, bevel, unlit segments and the bar's scale. */
    QImage makeStillLayer(qreal ratio) const;
    /** Draws what element @p e lights. */
    void paintElement(QPainter& p, PanelModel::Element e);
    /** Outlines made once: the digits' segments, the bar's segments and scale, the figures. */
    struct Shapes {
        std::array<std::array<QPainterPath, 7>, 4> digitSegments;
        std::vector<QPainterPath> barSegments;
        QPainterPath barScale;
        /** Battery, diode and beeper figures, by element; empty for the others. */
        std::array<QPainterPath, PanelModel::ElementCount> figures;
    };
    static Shapes makeShapes();
    QPointer<PanelModel> model_;
    const Shapes shapes_;
    QImage stillLayer_;
    LitSprites sprites_;
    RepaintPacer pacer_;
    bool modelChanged_ = false;
};
