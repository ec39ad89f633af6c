#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStyle>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;

/** Small helpers the window's areas build their controls with. */
namespace areawidgets {

/** The silver of the extremes and limits panels and of the records grid. */
inline const QColor Silver(192, 192, 192);

/** A font of @p family, @p pixels high, falling back to the system's sans-serif. */
QFont pixelFont(const QString& family, int pixels, bool bold);

/** Names @p widget as the design does and puts it at @p at. */
template <typename W> W* place(W* widget, const char* name, const QRect& at)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(at);
    return widget;
}

/** A label named @p name showing @p text. */
QLabel* label(QWidget* parent, const char* name, const QString& text);

/** Fills @p w's background with @p color. */
void setBackground(QWidget* w, const QColor& color);

/** Check boxes lying on the black background: white text, indicator as usual. */
void whiteOnBlack(QWidget* w);

/** A small square button with a standard icon and the hint @p hint. */
QToolButton* speedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint);

/** A menu of the menu bar, named @p name, titled @p title. */
QMenu* menu(QMenuBar* bar, const char* name, const QString& title);

/** An item of @p menu named @p name. */
QAction* item(QMenu* menu, const char* name, const QString& text);

/** A checkable item of @p menu, @p checked at start. */
QAction* checkableItem(QMenu* menu, const char* name, const QString& text, bool checked);

} // namespace areawidgets
