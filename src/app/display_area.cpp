/*
 * Builds the display area: first the gauge panel KD with its labels and the hidden "OL !!" text,
 * then the virtual LCD and the MAX/MIN extremes panel. buildGauge must come first: siblings
 * created later on the same parent are stacked above it. build fills the extremes with placeholder
 * text and then sizes them with layOutExtremes, which reads Panel3's width, so the panel must
 * already be placed.
 */
#include "app/display_area.h"

#include "app/area_widgets.h"
#include "app/text_width.h"
#include "app/widest_texts.h"
#include "app/window_geometry.h"
#include "decode/unit_glyphs.h"
#include "decode/view/lcd_panel_widget.h"
#include "decode/view/unit_glyph_font.h"

#include <QFrame>
#include <QLabel>

using namespace areawidgets;
namespace g = windowgeometry;

void DisplayArea::buildGauge(QWidget* client)
{
    // The gauge panel lies under the limits panel; only the layout rule moves it.
    KD = place(new QFrame(client), "KD", g::KD);
    setBackground(KD, Qt::white);
    KD1 = place(label(KD, "KD1", QString()), "KD1", g::KD1);
    KD2 = place(label(KD, "KD2", QString()), "KD2", g::KD2);
    KdFd = place(label(KD, "KdFd", QString()), "KdFd", g::KdFd);
    KdSx = place(label(KD, "KdSx", QString()), "KdSx", g::KdSx);
    oltext = place(label(KD, "oltext", QStringLiteral("OL !!")), "oltext", g::oltext);
    oltext->setFont(pixelFont(QStringLiteral("Arial"), 35, true));
    oltext->setStyleSheet(QStringLiteral("QLabel { color: white; background: grey; }"));
    oltext->setAlignment(Qt::AlignCenter);
    // The over-range text starts hidden.
    oltext->hide();
}

void DisplayArea::build(QWidget* client, PanelModel* panel, const QString& fontFamily)
{
    Panel1 = place(new LcdPanelWidget(panel, client), "Panel1", g::Panel1);

    Panel3 = place(new QFrame(client), "Panel3", g::Panel3);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setBackground(Panel3, Silver);
    Label12 = label(Panel3, "Label12", QStringLiteral("MAX: "));
    MaxText = label(Panel3, "MaxText", QStringLiteral("-4001"));
    MaxTextU = label(Panel3, "MaxTextU", UnitGlyphs::toDisplay(QStringLiteral("*")));
    Label11 = label(Panel3, "Label11", QStringLiteral("MIN: "));
    MinText = label(Panel3, "MinText", QStringLiteral("4001"));
    MinTextU = label(Panel3, "MinTextU", UnitGlyphs::toDisplay(QStringLiteral("*")));
    // The labels must already exist here, since the layout measures the captions' own text.
    layOutExtremes(fontFamily);
}

void DisplayArea::layOutExtremes(const QString& fontFamily)
{
    // "MAX: " with room for the widest value and unit at the left, the same
    // for "MIN: " at the right, in the largest bold lettering up to 16 pixels
    // that holds both side by side.
    const int edge = g::ExtremesEdge, gap = g::ExtremesGap, top = g::ExtremesTop, height = g::ExtremesHeight;
    const QStringList values = widesttexts::values();
    const QStringList units = widesttexts::units();
    QFont text, unit;
    int maxCaption = 0, minCaption = 0, value = 0, unitWidth = 0;
    // Tries bold sizes from 16 down to 8 pixels and keeps the first one whose two rows fit Panel3.
    // If none fits, the values measured at 8 pixels are used anyway. Example with edge 4 and gap
    // 10: captions 30 and 28, value 40, unit 20 need 8+30+28+120+10 = 196 pixels.
    for (int pixels = 16; pixels >= 8; --pixels) {
        text = pixelFont(fontFamily, pixels, true);
        unit = UnitGlyphFont::font(pixels, true);
        maxCaption = widestAdvance({ Label12->text() }, text);
        minCaption = widestAdvance({ Label11->text() }, text);
        // Adds one pixel of slack to the widest value and four to the widest unit, which leaves
        // room for the unit's indent of 3.
        value = widestAdvance(values, text) + 1;
        unitWidth = widestAdvance(units, unit) + 4;
        if (2 * edge + maxCaption + minCaption + 2 * (value + unitWidth) + gap <= Panel3->width())
            break;
    }
    // The lambda captures by reference and so uses the fonts and widths the loop settled on.
    const auto row = [&](QLabel* caption, int captionWidth, QLabel* number, QLabel* unitLabel, int left) {
        caption->setGeometry(left, top, captionWidth, height);
        number->setGeometry(left + captionWidth, top, value, height);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The unit follows the value after a small gap, whatever its width.
        unitLabel->setGeometry(left + captionWidth + value, top, unitWidth, height);
        unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        unitLabel->setIndent(3);
        caption->setFont(text);
        number->setFont(text);
        unitLabel->setFont(unit);
    };
    row(Label12, maxCaption, MaxText, MaxTextU, edge);
    // The MIN row is placed from the right edge. For example, with width 200, edge 4, caption 28,
    // value 40 and unit 20, it starts at 108 and ends at 196.
    row(Label11, minCaption, MinText, MinTextU, Panel3->width() - edge - minCaption - value - unitWidth);
}
