/*
 * Paints the LCD panel from a PanelModel in two layers. Shapes are built once at construction.
 * makeStillLayer renders the background, bevel, faint unlit segments and scale into a cached
 * image, redone only when the device pixel ratio changes. Each paint copies that image, then asks
 * LitSprites for every visible element and the lit bar, with keys that make each distinct lit
 * pattern render once. Model changes only set a flag and ask the RepaintPacer, whose pass calls
 * update() when that flag is set.
 */
#include "decode/view/lcd_panel_widget.h"

#include "decode/unit_glyphs.h"
#include "decode/view/lcd_panel_layout.h"
#include "decode/view/lit_sprites.h"
#include "decode/view/seven_segment.h"
#include "decode/view/unit_glyph_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor Background(232, 232, 232);
// Alpha 14 of 255 keeps unlit segments barely visible over the background.
const QColor Ghost(0, 0, 0, 14);

using E = PanelModel::Element;
using K = LcdPanelLayout::Kind;

QFont lcdFont(int pixels)
{
    return UnitGlyphFont::font(pixels, true);
}

QPainterPath polygonPath(const QPolygonF& polygon)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

QPainterPath textPath(const QString& text, const QRectF& rect, int pixels)
{
    const QFont font = lcdFont(pixels);
    const QFontMetricsF metrics(font);
    QPainterPath path;
    // addText puts the baseline at y 0, so the translation below sets both the horizontal offset
    // and the baseline.
    path.addText(0, 0, font, text);
    // Centred across its place; the capital height sits in the middle so that
    // "m" and "k" share a baseline.
    const double x = rect.center().x() - path.boundingRect().center().x();
    // For a place centred at y 34 with a cap height of 10, the baseline lands at 39, so capitals
    // run from 29 to 39.
    const double baseline = rect.center().y() + metrics.capHeight() / 2.0;
    path.translate(x, baseline);
    return path;
}

QPainterPath batteryPath(const QRectF& r)
{
    QPainterPath outline;
    // Leaves 3 pixels at the right for the terminal nub; the 24 × 12 battery place gets a 21 × 12
    // body with its nub at x 189.
    const QRectF body(r.left(), r.top(), r.width() - 3.0, r.height());
    outline.addRect(body);
    QPainterPath inner;
    inner.addRect(body.adjusted(1.6, 1.6, -1.6, -1.6));
    // Subtracting an inset copy leaves a 1.6-pixel outline, so the body is hollow and only the bar
    // inside is solid.
    QPainterPath path = outline.subtracted(inner);
    path.addRect(QRectF(body.right(), r.center().y() - 2.5, 3.0, 5.0));
    // A low battery shows one bar left.
    path.addRect(QRectF(body.left() + 3.2, body.top() + 3.2, 3.0, body.height() - 6.4));
    return path;
}

QPainterPath diodePath(const QRectF& r)
{
    const double midY = r.center().y();
    // The triangle runs from a quarter of the width to its tip at 68%, where the 2.2-pixel bar
    // stands; a 2-pixel line crosses the full width at mid height.
    const double triLeft = r.left() + r.width() * 0.25, barX = r.left() + r.width() * 0.68;
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({ { triLeft, r.top() }, { barX, midY }, { triLeft, r.bottom() } }));
    triangle.closeSubpath();
    QPainterPath bars;
    bars.addRect(QRectF(barX, r.top(), 2.2, r.height()));
    bars.addRect(QRectF(r.left(), midY - 1.0, r.width(), 2.0));
    bars.setFillRule(Qt::WindingFill);
    return triangle.united(bars);
}

QPainterPath beeperPath(const QRectF& r)
{
    QPainterPath path;
    const double h = r.height(), cy = r.center().y();
    // Speaker: a small box and a cone.
    path.addRect(QRectF(r.left(), cy - h * 0.18, 3.0, h * 0.36));
    path.addPolygon(QPolygonF({ { r.left() + 3.0, cy - h * 0.18 }, { r.left() + 8.0, r.top() + 1.0 },
        { r.left() + 8.0, r.bottom() - 1.0 }, { r.left() + 3.0, cy + h * 0.18 } }));
    path.closeSubpath();
    // Three sound waves as thin arcs.
    QPainterPath waves;
    for (int i = 0; i < 3; ++i) {
        // Radii 3.5, 7.3 and 11.1, all centred on the cone's mouth at left + 8, each swept from
        // −45° through 90° so the arcs open to the right.
        const double radius = 3.5 + 3.8 * i;
        const QRectF arc(r.left() + 8.0 - radius, cy - radius, 2.0 * radius, 2.0 * radius);
        waves.arcMoveTo(arc, -45);
        waves.arcTo(arc, -45, 90);
    }
    // The stroker turns the open arcs into 1.7-pixel filled outlines, so they can be united with
    // the speaker and filled like the other figures.
    QPainterPathStroker stroker;
    stroker.setWidth(1.7);
    stroker.setCapStyle(Qt::RoundCap);
    return path.united(stroker.createStroke(waves));
}

} // namespace

LcdPanelWidget::LcdPanelWidget(PanelModel* model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , shapes_(makeShapes())
{
    setObjectName(QStringLiteral("Panel1"));
    setFixedSize(LcdPanelLayout::panelSize());
    // The still layer fills the whole widget, so Qt need not clear the background before
    // paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&pacer_, &RepaintPacer::pass, this, &LcdPanelWidget::repaintIfChanged);
    // model_ is a QPointer: once the model is destroyed it reads null and paintPanel draws only
    // the still layer.
    if (model_)
        connect(model_, &PanelModel::changed, this, &LcdPanelWidget::modelChanged);
}

void LcdPanelWidget::modelChanged()
{
    modelChanged_ = true;
    pacer_.request();
}

void LcdPanelWidget::repaintIfChanged()
{
    // The pacer's pass also serves other views that request it, so the panel repaints only when
    // its own model changed since the last pass.
    if (!modelChanged_)
        return;
    modelChanged_ = false;
    update();
}

void LcdPanelWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintPanel(p);
}

void LcdPanelWidget::paintPanel(QPainter& p)
{
    const qreal ratio = p.device()->devicePixelRatio();
    // The layer is rendered at the device's pixel ratio; moving to a screen with another ratio
    // rebuilds it.
    if (stillLayer_.isNull() || stillLayer_.devicePixelRatio() != ratio)
        stillLayer_ = makeStillLayer(ratio);
    p.drawImage(QPointF(0, 0), stillLayer_);
    if (!model_)
        return;
    for (const auto& item : LcdPanelLayout::elements())
        paintElement(p, item.element);
    // Out-of-range positions are clamped; the key "bar N" caches one sprite per lit count, holding
    // segments 0 to N − 1.
    const int position = std::clamp(model_->barPosition(), 0, LcdPanelLayout::BarSegments);
    if (position > 0)
        sprites_.draw(p, QStringLiteral("bar %1").arg(position), [this, position] {
            QPainterPath lit;
            for (int i = 0; i < position; ++i)
                lit.addPath(shapes_.barSegments[std::size_t(i)]);
            return lit;
        });
}

QImage LcdPanelWidget::makeStillLayer(qreal ratio) const
{
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    p.fillRect(all, Background);
    // Lowered bevel: dark upper and left edges, light lower and right edges.
    p.setPen(QPen(QColor(128, 128, 128), 1.0));
    // Lines on half-pixel coordinates cover exactly one pixel row or column; an outer ring (grey
    // 128 and white) and an inner ring (grey 96 and 220) make the bevel.
    p.drawLine(QPointF(0.5, 0.5), QPointF(all.width() - 0.5, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, all.height() - 0.5));
    p.setPen(QPen(QColor(255, 255, 255), 1.0));
    p.drawLine(QPointF(0.5, all.height() - 0.5), QPointF(all.width() - 0.5, all.height() - 0.5));
    p.drawLine(QPointF(all.width() - 0.5, 0.5), QPointF(all.width() - 0.5, all.height() - 0.5));
    p.setPen(QPen(QColor(96, 96, 96), 1.0));
    p.drawLine(QPointF(1.5, 1.5), QPointF(all.width() - 1.5, 1.5));
    p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, all.height() - 1.5));
    p.setPen(QPen(QColor(220, 220, 220), 1.0));
    p.drawLine(QPointF(1.5, all.height() - 1.5), QPointF(all.width() - 1.5, all.height() - 1.5));
    p.drawLine(QPointF(all.width() - 1.5, 1.5), QPointF(all.width() - 1.5, all.height() - 1.5));
    p.setPen(Qt::NoPen);
    // Without a model there is nothing to ghost, so the layer is just the bevelled background.
    if (!model_)
        return layer;
    // Unlit segments show faintly, as on a real LCD; lit ones are drawn over them.
    QPainterPath ghosts;
    for (const auto& digit : shapes_.digitSegments)
        for (const QPainterPath& segment : digit)
            ghosts.addPath(segment);
    for (const QPainterPath& segment : shapes_.barSegments)
        ghosts.addPath(segment);
    p.fillPath(ghosts, Ghost);
    // The scale never changes, so it is filled lit here once, shadow included, rather than drawn
    // as a sprite.
    LitSprites::fillLit(p, shapes_.barScale);
    return layer;
}

void LcdPanelWidget::paintElement(QPainter& p, PanelModel::Element e)
{
    const auto& item = LcdPanelLayout::place(e);
    // The element's number prefixes every sprite key, since the same glyph at another place needs
    // its own image.
    const QString name = QString::number(int(e));
    if (item.kind == K::Digit) {
        // LcdDa to LcdDd must be consecutive enum values for this offset to pick shapes 0 to 3.
        const auto& segments = shapes_.digitSegments[std::size_t(e - PanelModel::LcdDa)];
        const QString caption = model_->caption(e);
        const SevenSegment::Mask mask
            = model_->isVisible(e) && !caption.isEmpty() ? SevenSegment::segmentsFor(caption.front()) : 0;
        if (mask == 0)
            return;
        // Keying by mask caches each lit pattern per digit, so a given figure in digit 2 is
        // rendered once and copied afterwards.
        sprites_.draw(p, name + QLatin1Char(' ') + QString::number(mask), [&segments, mask] {
            QPainterPath lit;
            for (int s = 0; s < SevenSegment::SegmentCount; ++s)
                if (SevenSegment::isLit(mask, SevenSegment::Segment(s)))
                    lit.addPath(segments[std::size_t(s)]);
            return lit;
        });
        return;
    }
    if (!model_->isVisible(e))
        return;
    switch (item.kind) {
    case K::Sign:
        sprites_.draw(p, name, [&item] {
            QPainterPath path;
            path.addRoundedRect(item.rect, 1.5, 1.5);
            return path;
        });
        break;
    case K::Point:
        sprites_.draw(p, name, [&item] {
            QPainterPath path;
            path.addRoundedRect(item.rect.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
            return path;
        });
        break;
    case K::Text: {
        const QString text
            = item.fixedText.isEmpty() ? UnitGlyphs::toDisplay(model_->caption(e)) : item.fixedText;
        // Blank or all-space texts draw nothing; the text is part of the key, so each distinct
        // text gets its own sprite.
        if (!text.trimmed().isEmpty())
            sprites_.draw(p, name + QLatin1Char(' ') + text,
                [&item, &text] { return textPath(text, item.rect, item.fontPixels); });
        break;
    }
    case K::Battery:
    case K::Diode:
    case K::Beeper:
        sprites_.draw(p, name, [this, e] { return shapes_.figures[std::size_t(e)]; });
        break;
    // Digit returned above and None draws nothing; listing them keeps the switch covering every
    // Kind.
    case K::Digit:
    case K::None:
        break;
    }
}

LcdPanelWidget::Shapes LcdPanelWidget::makeShapes()
{
    Shapes shapes;
    for (int d = 0; d < 4; ++d) {
        const auto polygons
            = SevenSegment::segmentPolygons(LcdPanelLayout::digitCell(d), LcdPanelLayout::digitStyle());
        for (int s = 0; s < SevenSegment::SegmentCount; ++s)
            shapes.digitSegments[std::size_t(d)][std::size_t(s)] = polygonPath(polygons[std::size_t(s)]);
    }
    for (int i = 0; i < LcdPanelLayout::BarSegments; ++i) {
        QPainterPath path;
        path.addRect(LcdPanelLayout::barSegment(i));
        shapes.barSegments.push_back(path);
    }
    // Scale: a tick every 5 segments, a longer one and a number every 10.
    const QRectF scale = LcdPanelLayout::barScale();
    QPainterPath& marks = shapes.barScale;
    for (int i = 0; i <= LcdPanelLayout::BarSegments; i += 5) {
        // No segment exists at index BarSegments, so the last tick sits on the final segment's
        // right edge; with 60 segments, ticks fall at 0, 5, …, 60 and labels at 0, 10, …, 60.
        const double x = i < LcdPanelLayout::BarSegments ? LcdPanelLayout::barSegment(i).left()
                                                         : LcdPanelLayout::barSegment(i - 1).right();
        const double length = i % 10 == 0 ? 4.5 : 2.5;
        marks.addRect(QRectF(x, scale.top(), 1.2, length));
        if (i % 10 == 0) {
            const QRectF label(x - 10.0, scale.top() + 5.5, 20.0, 9.0);
            marks.addPath(textPath(QString::number(i), label, 9));
        }
    }
    // The base line runs 1.2 past the scale so it reaches the outer edge of the last tick, which
    // is 1.2 wide.
    marks.addRect(QRectF(scale.left(), scale.top(), scale.width() + 1.2, 0.9));
    for (const auto& item : LcdPanelLayout::elements()) {
        // Indexed by element value; elements of other kinds keep an empty path.
        QPainterPath& figure = shapes.figures[std::size_t(item.element)];
        if (item.kind == K::Battery)
            figure = batteryPath(item.rect);
        else if (item.kind == K::Diode)
            figure = diodePath(item.rect);
        else if (item.kind == K::Beeper)
            figure = beeperPath(item.rect);
    }
    return shapes;
}
