/*
 * Derives the first-start settings: only the decimal mark depends on the locale, everything else
 * keeps AppSettings' member defaults.
 */
#include "app/app_settings.h"

#include <QLocale>

bool AppSettings::localeUsesDecimalPoint(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(".");
}

AppSettings AppSettings::defaults(const QLocale& locale)
{
    AppSettings s;
    s.decimalPoint = localeUsesDecimalPoint(locale);
    return s;
}
