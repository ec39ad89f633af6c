/*
 * Turns caption characters into lit-segment masks and builds the outline of each segment of a
 * digit cell. segmentsFor maps a character through a switch to a mask assembled by bits.
 * segmentPolygon lays one segment out in an upright box and then shears it by the slant.
 * segmentPolygons calls it once per segment, so a painter can fill the outlines whose bits isLit
 * reports.
 */
#include "decode/view/seven_segment.h"

namespace {

// ORs one bit per listed segment, so {B, C} gives 1<<1 | 1<<2 = 6, the mask of '1'; a segment
// listed twice sets its bit once.
constexpr SevenSegment::Mask bits(std::initializer_list<SevenSegment::Segment> segments)
{
    SevenSegment::Mask m = 0;
    for (auto s : segments)
        m |= SevenSegment::Mask(1u << s);
    return m;
}

using S = SevenSegment;

} // namespace

SevenSegment::Mask SevenSegment::segmentsFor(QChar c)
{
    // Matching is on the exact UTF-16 code, so case counts: 'b' and 'c' have shapes but 'B' lights
    // nothing, while 'O' shares the zero and 'S' the five.
    switch (c.unicode()) {
    case u'0':
    case u'O':
        return bits({ S::A, S::B, S::C, S::D, S::E, S::F });
    case u'1':
        return bits({ S::B, S::C });
    case u'2':
        return bits({ S::A, S::B, S::G, S::E, S::D });
    case u'3':
        return bits({ S::A, S::B, S::G, S::C, S::D });
    case u'4':
        return bits({ S::F, S::G, S::B, S::C });
    case u'5':
    case u'S':
        return bits({ S::A, S::F, S::G, S::C, S::D });
    case u'6':
        return bits({ S::A, S::F, S::G, S::E, S::C, S::D });
    case u'7':
        return bits({ S::A, S::B, S::C });
    case u'8':
        return bits({ S::A, S::B, S::C, S::D, S::E, S::F, S::G });
    case u'9':
        return bits({ S::A, S::B, S::C, S::D, S::F, S::G });
    case u'@':
    case u'L':
        return bits({ S::F, S::E, S::D });
    case u'-':
        return bits({ S::G });
    case u'A':
        return bits({ S::A, S::B, S::C, S::E, S::F, S::G });
    case u'b':
        return bits({ S::F, S::E, S::D, S::C, S::G });
    case u'C':
        return bits({ S::A, S::F, S::E, S::D });
    case u'c':
        return bits({ S::G, S::E, S::D });
    case u'd':
        return bits({ S::B, S::C, S::D, S::E, S::G });
    case u'E':
        return bits({ S::A, S::F, S::G, S::E, S::D });
    case u'F':
        return bits({ S::A, S::F, S::G, S::E });
    case u'H':
        return bits({ S::F, S::E, S::G, S::B, S::C });
    case u'h':
        return bits({ S::F, S::E, S::G, S::C });
    case u'n':
        return bits({ S::E, S::G, S::C });
    case u'o':
        return bits({ S::E, S::G, S::C, S::D });
    case u'P':
        return bits({ S::A, S::B, S::F, S::G, S::E });
    case u'r':
        return bits({ S::E, S::G });
    case u't':
        return bits({ S::F, S::E, S::D, S::G });
    case u'U':
        return bits({ S::F, S::E, S::D, S::C, S::B });
    case u'u':
        return bits({ S::E, S::D, S::C });
    // Blanks and every character without a case give 0, an unlit digit.
    default:
        return 0;
    }
}

QPolygonF SevenSegment::segmentPolygon(Segment s, const QRectF& cell, const Style& style)
{
    // Each bar is a hexagon whose long edges lie half the thickness off its centre line; the box
    // edges are pulled in by that half so the strokes stay inside the cell.
    const double t = style.thickness, half = t / 2.0, g = style.gap;
    // Work in an upright box as wide as the cell minus the slant, then lean it.
    const double left = cell.left() + half;
    // Example: cell 0,0 40x60 with the default style gives left 3.25, right 40 - 5 - 3.25 = 31.75,
    // top 3.25, bottom 56.75 and middle 30.
    const double right = cell.left() + cell.width() - style.slant - half;
    const double top = cell.top() + half;
    const double bottom = cell.bottom() - half;
    const double middle = (top + bottom) / 2.0;

    const auto horizontal = [&](double y) {
        // The gap shortens both ends, so in the example bar A runs from x 4.25 to 30.75, leaving
        // room at its points for the vertical bars.
        const double x0 = left + g, x1 = right - g;
        return QPolygonF({ { x0, y }, { x0 + half, y - half }, { x1 - half, y - half }, { x1, y },
            { x1 - half, y + half }, { x0 + half, y + half } });
    };
    const auto vertical = [&](double x, double y0, double y1) {
        y0 += g;
        y1 -= g;
        return QPolygonF({ { x, y0 }, { x + half, y0 + half }, { x + half, y1 - half }, { x, y1 },
            { x - half, y1 - half }, { x - half, y0 + half } });
    };

    QPolygonF upright;
    switch (s) {
    case A:
        upright = horizontal(top);
        break;
    case G:
        upright = horizontal(middle);
        break;
    case D:
        upright = horizontal(bottom);
        break;
    case F:
        upright = vertical(left, top, middle);
        break;
    case B:
        upright = vertical(right, top, middle);
        break;
    case E:
        upright = vertical(left, middle, bottom);
        break;
    case C:
    // SegmentCount is no segment; sharing C's branch keeps the switch total, so upright is filled
    // for every enumerator.
    case SegmentCount:
        upright = vertical(right, middle, bottom);
        break;
    }
    const double height = cell.height();
    for (QPointF& p : upright)
        p.rx() += style.slant * (cell.bottom() - p.y()) / height;
    return upright;
}

std::array<QPolygonF, SevenSegment::SegmentCount> SevenSegment::segmentPolygons(
    const QRectF& cell, const Style& style)
{
    std::array<QPolygonF, SegmentCount> out;
    // The index is the Segment value, so out[G] is the middle bar.
    for (int s = 0; s < SegmentCount; ++s)
        out[std::size_t(s)] = segmentPolygon(Segment(s), cell, style);
    return out;
}
