/*
 * Caches filled LCD shapes as small pre-rendered images keyed by string. On a miss, draw() builds
 * the outline and renders it through render(), then copies the image at its stored position.
 * fillLit paints the same shadow-then-ink fill.
 */
#include "decode/view/lit_sprites.h"

#include <QColor>
#include <QPainter>

namespace {

const QColor Ink(24, 26, 30);
const QColor InkShadow(0, 0, 0, 38);
const QPointF ShadowOffset(0.8, 1.0);

} // namespace

void LitSprites::fillLit(QPainter& p, const QPainterPath& path)
{
    p.fillPath(path.translated(ShadowOffset), InkShadow);
    p.fillPath(path, Ink);
}

void LitSprites::draw(QPainter& p, const QString& key, const std::function<QPainterPath()>& shape)
{
    const qreal ratio = p.device()->devicePixelRatio();
    // Images belong to one pixel ratio, so a new ratio empties the cache; ratio_ starts at 0, so
    // the first call just records it.
    if (ratio != ratio_) {
        sprites_.clear();
        ratio_ = ratio;
    }
    auto it = sprites_.find(key);
    if (it == sprites_.end())
        it = sprites_.insert(key, render(shape(), ratio));
    if (!it->image.isNull())
        p.drawImage(it->at, it->image);
}

LitSprites::Sprite LitSprites::render(const QPainterPath& path, qreal ratio)
{
    if (path.isEmpty())
        return {};
    // Whole pixels around the shape and its shadow, so the copy lands where
    // the fill would have.
    const QRect area = path.boundingRect()
                           .united(path.boundingRect().translated(ShadowOffset))
                           .adjusted(-1, -1, 1, 1)
                           .toAlignedRect();
    // Bounds (176, 26, 40, 78) joined with the shadow and grown by 1 give x 175 to 217.8 and y 25
    // to 106, rounded out to (175, 25, 43, 81).
    Sprite sprite;
    sprite.at = area.topLeft();
    sprite.image = QImage(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    sprite.image.setDevicePixelRatio(ratio);
    sprite.image.fill(Qt::transparent);
    QPainter p(&sprite.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-area.topLeft());
    fillLit(p, path);
    return sprite;
}
