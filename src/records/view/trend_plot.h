#pragma once

#include "records/trend_series.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QPainter;

/**
 * Draws a TrendSeries: the rows of one unit on a value axis titled with that
 * unit, over time or row number, each pixel column as the minimum and
 * maximum of its rows. Rows of other units are shown as grey bands named by
 * their unit, never on the same axis; a change of unit or range is marked by
 * a dashed line with a triangle at the top.
 *
 * Navigation: the wheel zooms time around the pointer, a drag pans, a drag
 * with the right button (or Shift) zooms to the box drawn, Home shows
 * everything, and Follow keeps the newest rows in view until the user pans
 * back. Keys: + and - zoom, Left and Right pan, Home, F for Follow. A cursor
 * line follows the pointer and tells the row under it.
 */
class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(const TrendSeries& series, QWidget* parent = nullptr);

    /** The rows changed (more rows, or a new table): fits or follows the view as set. */
    void seriesChanged();

    void setAxis(TrendSeries::Axis axis);
    TrendSeries::Axis axis() const { return axis_; }
    /** The quantity (TrendSeries::quantities()) whose rows are drawn; -1 for none. */
    void setQuantity(int quantity);
    int quantity() const { return quantity_; }

    /** The x range in view. */
    std::pair<double, double> view() const { return { x0_, x1_ }; }
    /** Shows [@p x0, @p x1]; the value range fits the rows in it. Drops Follow when it moves back. */
    void setView(double x0, double x1);
    /** Zooms by @p factor (below 1 zooms in) around @p x. */
    void zoom(double factor, double x);
    /** Moves the view by @p fraction of its width (negative: back in time). */
    void pan(double fraction);
    /** Zooms to the pixels of @p box in the plot area (time and values). */
    void zoomToBox(const QRect& box);
    /** Shows every row. */
    void home();
    void setFollow(bool on);
    bool follows() const { return follow_; }

    /** The value axis' range as drawn. */
    std::pair<double, double> valueRange() const { return { y0_, y1_ }; }
    /** The y axis title: the unit as a person reads it ("V", "kΩ"). */
    QString valueTitle() const;
    QString timeTitle() const;
    /** The plot area within a picture of @p size. */
    static QRect plotArea(const QSize& size);
    /** Pixel column of @p x, and back, within @p plot. */
    double toPixel(double x, const QRect& plot) const;
    double fromPixel(double px, const QRect& plot) const;

    /** What the cursor line tells for the row nearest @p x: number, date-time, value and unit. */
    QString readOut(double x) const;
    /** Row under the cursor line, -1 when it is away. */
    qint64 cursorRow() const { return cursorRow_; }
    /** Puts the cursor line at @p x (as the pointer does). */
    void setCursorAt(double x);

    /** Draws the whole picture into @p painter, @p size pixels large. */
    void render(QPainter& painter, const QSize& size) const;
    enum class Picture { Png, Svg };
    /**
     * Writes the picture as it is drawn now, at the widget's size, to @p path
     * as PNG or SVG (replacing the file only once it is whole). False with
     * the reason in @p error when it cannot be written.
     */
    bool savePicture(const QString& path, Picture kind, QString* error) const;
    /** Number of polylines drawn for the current unit in the last render (a unit's segments in view). */
    int drawnSegments() const { return drawnSegments_; }

signals:
    /** The x range in view changed. */
    void viewChanged();
    void followChanged(bool on);
    /** The cursor read-out changed; empty when the pointer left the plot. */
    void cursorChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitValues();
    std::pair<double, double> fullRange() const;
    void drawSegments(QPainter& p, const QRect& plot) const;
    void drawAxes(QPainter& p, const QRect& plot, const QSize& size) const;

    const TrendSeries& series_;
    TrendSeries::Axis axis_ = TrendSeries::Axis::Time;
    int quantity_ = -1;
    double x0_ = 0;
    double x1_ = 1;
    double y0_ = 0;
    double y1_ = 1;
    bool yFixed_ = false; ///< set by a box zoom: the values keep its range
    bool showAll_ = true;
    bool follow_ = true;
    qint64 cursorRow_ = -1;
    double cursorX_ = 0;
    std::optional<QPoint> dragFrom_;
    bool boxDrag_ = false;
    QPoint dragTo_;
    double dragX0_ = 0;
    mutable int drawnSegments_ = 0;
};
