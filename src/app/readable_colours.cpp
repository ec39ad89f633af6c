/*
 * Computes relative luminance and contrast ratio by the accessibility guidelines' formulas. It
 * uses them to pick black or white text for a background and applies both colours to a widget's
 * palette.
 */
#include "app/readable_colours.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace readable {

namespace {
double linear(double channel)
{
    // Undoes the sRGB curve, e.g. 0.5 gives ((0.5+0.055)/1.055)^2.4 ≈ 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textOn(const QColor& background)
{
    const QColor black(Qt::black), white(Qt::white);
    // Ties go to black. Example: mid-grey (0.5 per channel, luminance ≈ 0.214) has contrast 5.28
    // against black and 3.98 against white, so it gets black text.
    return contrast(background, black) >= contrast(background, white) ? black : white;
}

void setColours(
    QWidget* widget, QPalette::ColorRole background, const QColor& colour, QPalette::ColorRole text)
{
    // A palette change repolishes the widget: only when a colour changes.
    QPalette pal = widget->palette();
    const QColor textColour = textOn(colour);
    if (pal.color(background) == colour && pal.color(text) == textColour)
        return;
    pal.setColor(background, colour);
    pal.setColor(text, textColour);
    widget->setPalette(pal);
}

} // namespace readable
