#pragma once

#include <QString>

/**
 * Tooltips of the window's controls that have no hint of their own, in the
 * program's plain words. A control whose tooltip says something else for a
 * while (a lost link) gets its tip back from here.
 */
namespace controltips {

inline QString comConnect()
{
    return QStringLiteral("Start or stop reading the meter through the serial port shown at the left");
}
inline QString usbConnect()
{
    return QStringLiteral("Start or stop reading the meter through its USB cable");
}
inline QString exitButton()
{
    return QStringLiteral("Close the program (it asks first)");
}
inline QString repeat()
{
    return QStringLiteral("Ticked: a reading equal to the last one logged is logged again.\n"
                          "Unticked: only readings that changed are logged.");
}
inline QString samplingInterval()
{
    return QStringLiteral("Ticked: log at most one reading every so many seconds, as set in the box.\n"
                          "Unticked: log every reading.");
}
inline QString samplingSeconds()
{
    return QStringLiteral("Seconds between two logged readings");
}
inline QString print()
{
    return QStringLiteral("Print the records (a preview opens first)");
}
inline QString linkLit()
{
    return QStringLiteral("Readings are arriving from the meter");
}
inline QString linkDark()
{
    return QStringLiteral("No readings are arriving from the meter");
}
inline QString decimalMark()
{
    return QStringLiteral("Ticked: values are written with a point (1.234).\n"
                          "Unticked: values are written with a comma (1,234).");
}
inline QString measuredValue()
{
    return QStringLiteral("The last reading, judged against the two limits");
}
inline QString pointsPerPage()
{
    return QStringLiteral("Points on one page of the chart (0: all on one page)");
}

} // namespace controltips
