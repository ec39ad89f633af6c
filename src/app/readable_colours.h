#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

/**
 * Text that stays readable whatever the desktop's colour scheme: a control
 * with a background of its own gets a text colour of its own, chosen by
 * the contrast rule of the Web Content Accessibility Guidelines.
 */
namespace readable {

/** Contrast the guidelines ask of body text. */
constexpr double MinimumContrast = 4.5;

/** Relative luminance of @p colour, 0 (black) to 1 (white). */
double luminance(const QColor& colour);
/** Contrast ratio of two colours, 1 (none) to 21 (black on white). */
double contrast(const QColor& a, const QColor& b);
/** Black or white, whichever reads better on @p background. */
QColor textOn(const QColor& background);

/**
 * Fixes @p widget's @p background role to @p colour and its @p text role
 * to the text colour that reads on it; children inherit both.
 */
void setColours(
    QWidget* widget, QPalette::ColorRole background, const QColor& colour, QPalette::ColorRole text);

} // namespace readable
