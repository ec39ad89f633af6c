/*
 * Builds the limits panel as a raised silver frame on the client widget. The frame holds label and
 * editor pairs for the high limit, the measured value and the low limit, each placed by object
 * name at its window-geometry rectangle. The measured value gets a 21-pixel bold font and the
 * given colour as its background. The verdict label shares the circle's rectangle and is created
 * after it, so it is stacked over the circle.
 */
#include "app/limits_area.h"

#include "app/area_widgets.h"
#include "app/shape_circle.h"
#include "app/window_geometry.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

using namespace areawidgets;
namespace g = windowgeometry;

void LimitsArea::build(QWidget* client, const QString& fontFamily, const QColor& infoColour)
{
    Panel4 = place(new QFrame(client), "Panel4", g::Panel4);
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setBackground(Panel4, Silver);

    T1_HI = place(label(Panel4, "T1_HI", QStringLiteral("Set Hi Limit:")), "T1_HI", g::T1_HI);
    T1HI = place(new QLineEdit(QStringLiteral("4000"), Panel4), "T1HI", g::T1HI);
    T1_Value = place(label(Panel4, "T1_Value", QStringLiteral("Measure Value:")), "T1_Value", g::T1_Value);
    T1VALUE = place(new QLineEdit(QStringLiteral("0"), Panel4), "T1VALUE", g::T1VALUE);
    T1VALUE->setFont(pixelFont(QStringLiteral("Arial"), 21, true));
    T1VALUE->setAutoFillBackground(true);
    // The palette is copied, its Base role (the line edit's background) changed, and set back.
    QPalette info = T1VALUE->palette();
    info.setColor(QPalette::Base, infoColour);
    T1VALUE->setPalette(info);
    T1_LO = place(label(Panel4, "T1_LO", QStringLiteral("Set Low Limit:")), "T1_LO", g::T1_LO);
    T1LO = place(new QLineEdit(QStringLiteral("-4000"), Panel4), "T1LO", g::T1LO);
    for (QLineEdit* e : { T1HI, T1LO })
        e->setToolTip(QStringLiteral("Can't for empty"));

    Shape1 = place(new ShapeCircle(Panel4), "Shape1", g::Verdict);
    judge = place(label(Panel4, "judge", QString()), "judge", g::Verdict);
    judge->setAlignment(Qt::AlignCenter);
    judge->setFont(pixelFont(fontFamily, 32, true));
}
