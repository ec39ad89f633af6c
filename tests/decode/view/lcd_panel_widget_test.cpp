/*
 * Checks the LCD panel's fixed layout and the widget that draws a PanelModel onto it. The layout
 * tests walk every element index below ElementCount. They check each element's rectangle, or for a
 * digit its slanted segment polygons, against a 2-unit inner margin, against the other elements
 * and against the bar area. The widget tests render the widget into an RGB32 image and probe
 * single pixels with darkAt, where a gray under 100 counts as lit. The repaint test subclasses the
 * widget to count paintEvent calls while the model is flooded with bar changes.
 */
#include "decode/panel_model.h"
#include "decode/view/lcd_panel_layout.h"
#include "decode/view/lcd_panel_widget.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using E = PanelModel::Element;
using L = LcdPanelLayout;

TEST(LcdPanelLayout, EveryElementHasOnePlaceInsideThePanel)
{
    // Insets the panel by 2 units on each side, so the width and height are each 4 smaller.
    const QRectF inside(2, 2, L::Width - 4, L::Height - 4);
    // The layout's table must hold exactly one entry per model element, so that place() can be
    // checked for every index below.
    ASSERT_EQ(int(L::elements().size()), int(PanelModel::ElementCount));
    for (int e = 0; e < PanelModel::ElementCount; ++e) {
        // Names the element in any failure reported by the checks inside this loop.
        SCOPED_TRACE(PanelModel::elementName(E(e)).toStdString());
        EXPECT_EQ(L::place(E(e)).element, E(e));
        EXPECT_TRUE(inside.contains(L::place(E(e)).rect));
    }
    // The bar's segments and its scale must keep the same margin as the elements.
    for (int i = 0; i < L::BarSegments; ++i)
        EXPECT_TRUE(inside.contains(L::barSegment(i))) << i;
    EXPECT_TRUE(inside.contains(L::barScale()));
}

/** What an element covers: a digit its leaning segments, anything else its rectangle. */
QPainterPath covered(E e)
{
    QPainterPath path;
    // Only digits are tested by their slanted segment polygons; points, signs and units are tested
    // by their whole rectangle.
    if (L::place(e).kind != L::Kind::Digit) {
        path.addRect(L::place(e).rect);
        return path;
    }
    // The union of the seven polygons is what a digit can cover, so the gaps between its segments
    // count as free space.
    for (const QPolygonF& segment : SevenSegment::segmentPolygons(L::place(e).rect, L::digitStyle()))
        path.addPolygon(segment);
    return path;
}

TEST(LcdPanelLayout, ElementsThatCanShowTogetherDoNotOverlap)
{
    // Each unordered pair is tested once because b starts after a; pairs for which sharePlace
    // holds never show together and are skipped.
    for (int a = 0; a < PanelModel::ElementCount; ++a) {
        for (int b = a + 1; b < PanelModel::ElementCount; ++b) {
            if (L::sharePlace(E(a), E(b)))
                continue;
            // Overlap is measured on painter paths, so two cells may overlap as long as the shapes
            // actually drawn there do not.
            EXPECT_FALSE(covered(E(a)).intersects(covered(E(b))))
                << PanelModel::elementName(E(a)).toStdString() << " and "
                << PanelModel::elementName(E(b)).toStdString();
        }
        // Separately from the pairs, no element's rectangle may reach into the bar's area.
        EXPECT_FALSE(L::place(E(a)).rect.intersects(L::barArea()))
            << PanelModel::elementName(E(a)).toStdString();
    }
}

TEST(LcdPanelLayout, DigitsSitSideBySideWithPointsBetween)
{
    // Four digit cells give three steps. Point i must sit between digit i and digit i + 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(L::digitCell(i + 1).left() - L::digitCell(i).left(), L::DigitPitch);
        // The points are taken as consecutive enum values from LcdP1, so LcdP1 + i is the point
        // after digit i.
        const QRectF point = L::place(E(E::LcdP1 + i)).rect;
        EXPECT_EQ(point.size(), QSizeF(7, 8));
        EXPECT_DOUBLE_EQ(point.bottom(), L::digitCell(i).bottom()); // at the baseline
        // The point starts past the middle of its digit and ends less than 2 units into the next
        // cell.
        EXPECT_GT(point.left(), L::digitCell(i).left() + L::digitCell(i).width() / 2);
        EXPECT_LT(point.right(), L::digitCell(i + 1).left() + 2);
    }
    // Sign at the far left; units to the right of the last digit.
    EXPECT_LT(L::place(E::LcdFH).rect.right(), L::digitCell(0).left());
    // Every unit label must start to the right of the fourth digit cell, index 3.
    for (E unit : { E::LcdV, E::LCDohm, E::LCDHz, E::LCDk, E::LCDCS, E::LcdRPM })
        EXPECT_GT(L::place(unit).rect.left(), L::digitCell(3).right());
}

/** Counts paint events, to see how many repaints a flood of changes causes. */
class CountingPanel : public LcdPanelWidget {
public:
    using LcdPanelWidget::LcdPanelWidget;
    // The test resets this to 0 after the window first shows, so it counts only the paints that
    // the flood causes.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        LcdPanelWidget::paintEvent(event);
    }
};

QImage render(LcdPanelWidget& w)
{
    // Renders off-screen at the widget's own size; render() paints the widget through the painter,
    // so no window has to be shown.
    QImage image(w.size(), QImage::Format_RGB32);
    QPainter p(&image);
    w.render(&p);
    return image;
}

bool darkAt(const QImage& image, QPointF at)
{
    // Lit segments are dark on a light background. toPoint rounds the probe point to the nearest
    // pixel.
    return qGray(image.pixel(at.toPoint())) < 100;
}

TEST(LcdPanelWidget, HasThePanelsSizeAndShowsTheStartState)
{
    PanelModel model;
    LcdPanelWidget widget(&model);
    // Minimum and maximum size are equal, so the widget stays at 285 by 154 in any layout.
    EXPECT_EQ(widget.size(), QSize(285, 154));
    EXPECT_EQ(widget.minimumSize(), widget.maximumSize());

    const QImage image = render(widget);
    // Checks one fixed pixel for the exact background colour, not merely for being light.
    EXPECT_EQ(image.pixel(150, 108), qRgb(232, 232, 232));
    // "3" in digit 1: top segment lit, upper-left segment unlit; the sign lit.
    const auto three = SevenSegment::segmentPolygons(L::digitCell(0), L::digitStyle());
    // The centre of a segment's bounding box is used as a point on that segment.
    EXPECT_TRUE(darkAt(image, three[SevenSegment::A].boundingRect().center()));
    EXPECT_FALSE(darkAt(image, three[SevenSegment::F].boundingRect().center()));
    EXPECT_TRUE(darkAt(image, L::place(E::LcdFH).rect.center()));
    // Bar at 30 of 60.
    EXPECT_TRUE(darkAt(image, L::barSegment(29).center()));
    EXPECT_FALSE(darkAt(image, L::barSegment(30).center()));
    // Decimal points start hidden.
    EXPECT_FALSE(darkAt(image, L::place(E::LcdP1).rect.center()));
}

TEST(LcdPanelWidget, DrawsTheModelsState)
{
    PanelModel model;
    LcdPanelWidget widget(&model);
    model.setVisible(E::LcdFH, false);
    model.setVisible(E::LcdP2, true);
    // "@" is drawn as a seven-segment L (segments d, e and f), so D turns dark and A stays light.
    model.setCaption(E::LcdDa, QStringLiteral("@"));
    // Bar position 0 lights no segment, so even segment 0 stays light.
    model.setBarPosition(0);
    const QImage image = render(widget);
    const auto ell = SevenSegment::segmentPolygons(L::digitCell(0), L::digitStyle());
    EXPECT_TRUE(darkAt(image, ell[SevenSegment::D].boundingRect().center()));
    EXPECT_FALSE(darkAt(image, ell[SevenSegment::A].boundingRect().center()));
    EXPECT_FALSE(darkAt(image, L::place(E::LcdFH).rect.center()));
    EXPECT_TRUE(darkAt(image, L::place(E::LcdP2).rect.center()));
    EXPECT_FALSE(darkAt(image, L::barSegment(0).center()));

    // A hidden digit shows no segment whatever its caption.
    model.setVisible(E::LcdDa, false);
    // Hiding the digit keeps its "@" caption, yet segment D must go light.
    EXPECT_FALSE(darkAt(render(widget), ell[SevenSegment::D].boundingRect().center()));
}

TEST(LcdPanelWidget, FloodOfChangesRepaintsOnlyAtTheCoalescedRate)
{
    PanelModel model;
    CountingPanel widget(&model);
    // The widget is shown and exposed so that updates produce real paint events.
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Drains the paints left over from showing before the count restarts at zero.
    QCoreApplication::processEvents();
    widget.paints = 0;

    // 2000 bar changes cycling through 0 to 60. The event loop runs only on every 100th change, 20
    // times in all, so each turn sees a batch of changes.
    for (int i = 0; i < 2000; ++i) {
        model.setBarPosition(i % 61);
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    static_cast<void>(QTest::qWaitFor([&] { return widget.paints >= 1; }, 2000));
    // Three more repaint intervals give any further paints time to arrive before they are counted.
    QTest::qWait(3 * LcdPanelWidget::RepaintInterval); // time for a flood of paints to show
    EXPECT_GE(widget.paints, 1);
    // However many changes and event-loop turns there were, at most 3 paints may follow.
    EXPECT_LE(widget.paints, 3);
}

} // namespace
