#pragma once

#include <QFont>

/**
 * The face unit symbols are drawn in: one that holds every symbol
 * UnitGlyphs::toDisplay gives, so the LCD panel, the MAX/MIN units and the
 * records grid draw them alike.
 */
class UnitGlyphFont {
public:
    /** The face @p pixels high, bold or not. */
    static QFont font(int pixels, bool bold = false);
};
