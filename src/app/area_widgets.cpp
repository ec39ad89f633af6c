/*
 * Builds the small controls the window's areas are made of. Each helper creates its widget, menu
 * or action under the given parent, gives it the object name passed in, sets one or two properties
 * and returns it. checkableItem is built on item.
 */
#include "app/area_widgets.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace areawidgets {

QFont pixelFont(const QString& family, int pixels, bool bold)
{
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Auto-fill is needed because without it the widget does not paint its Window colour, and the
// palette change would not show.
void setBackground(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Sets the palette only and leaves auto-fill off, unlike setBackground, so the black appears only
// where the widget itself paints its Window role.
void whiteOnBlack(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
}

QToolButton* speedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    // The icon comes from the parent's style, so the parent must not be null.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(false);
    b->setToolTip(hint);
    return b;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& title)
{
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
}

QAction* item(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction* checkableItem(QMenu* menu, const char* name, const QString& text, bool checked)
{
    QAction* a = item(menu, name, text);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

} // namespace areawidgets
