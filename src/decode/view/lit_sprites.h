#pragma once

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QString>

#include <functional>

class QPainter;

/**
 * Lit LCD shapes (a soft shadow just below, then the ink) rendered once
 * into small images and afterwards only copied. Filling outlines is dear
 * (the raster engine even hands large fills to other threads), copying an
 * image is not, so a panel that repaints 60 times a second stays cheap.
 */
class LitSprites {
public:
    /** Fills @p path as a lit element: its shadow, then the ink. */
    static void fillLit(QPainter& p, const QPainterPath& path);

    /**
     * Draws the lit shape known by @p key; on first use the outline comes
     * from @p shape and is rendered for the painter's pixel ratio.
     */
    void draw(QPainter& p, const QString& key, const std::function<QPainterPath()>& shape);

private:
    struct Sprite {
        QImage image;
        QPoint at;
    };
    static Sprite render(const QPainterPath& path, qreal ratio);

    QHash<QString, Sprite> sprites_;
    qreal ratio_ = 0;
};
