/*
 * Builds the unit-symbol font: DejaVu Sans, sans-serif fallback hint, pixel size, weight.
 */
#include "decode/view/unit_glyph_font.h"

QFont UnitGlyphFont::font(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
