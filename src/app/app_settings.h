#pragma once

#include <QMap>
#include <QPoint>
#include <QString>

#include <optional>

class QLocale;

/** Where a file dialog was last used: its folder and its chosen filter. */
struct DialogPlace {
    QString folder;
    QString filter;

    bool operator==(const DialogPlace&) const = default;
};

/**
 * Publishing readings to an MQTT broker, as the window remembers it. The
 * password is not among these: it is kept in a file of its own (see
 * BrokerPasswordFile).
 */
struct PublishingChoice {
    bool on = false;
    QString broker; ///< mqtt://[user@]host[:port]/prefix or mqtts://…, as typed
    QString meterName; ///< the meter's topic level; empty: the default for the port
    QString caFile; ///< for mqtts: the CA certificates to trust; empty: the system's

    bool operator==(const PublishingChoice&) const = default;
};

/**
 * The settings the window keeps between runs, as plain values. Edit box
 * contents are kept as the texts the boxes hold, so a restored box reads
 * exactly as it was left. The defaults are the window's start state.
 */
struct AppSettings {
    /** "COM1" .. "COM4", or the path of a detected serial device (its by-id name where it has one). */
    QString port = QStringLiteral("COM1");
    QString highLimit = QStringLiteral("4000"); ///< T1HI
    QString lowLimit = QStringLiteral("-4000"); ///< T1LO
    QString alarmMax = QStringLiteral("4000"); ///< Setmax
    QString alarmMin = QStringLiteral("-4000"); ///< SetMin
    bool alarmMaxOn = false; ///< SetMaxB
    bool alarmMinOn = false; ///< SetMinB
    QString interval = QStringLiteral("1"); ///< RecordSITime
    bool intervalOn = true; ///< RecordSI
    bool repeat = true; ///< RepeatSet
    qint32 recordLimit = 10000;
    bool decimalPoint = false; ///< checksystem: "." when true, "," when false
    bool fill = true; ///< BtFill: filled area, else line
    QString pointsPerPage = QStringLiteral("100"); ///< Maxrecord
    bool enlarged = false; ///< the chart enlarged over the window (Graphic Enlarge)
    /** Keyed by the dialog's object name ("OpenDialog1", "SaveDialog2", ...). */
    QMap<QString, DialogPlace> dialogs;
    /** Top left of the window's frame; none: centred on the screen. */
    std::optional<QPoint> position;
    PublishingChoice publishing;

    bool operator==(const AppSettings&) const = default;

    /**
     * The start state at a first start in @p locale: the window's defaults,
     * with the decimal mark the locale writes ("." ticks checksystem).
     */
    static AppSettings defaults(const QLocale& locale);
    /** Whether @p locale writes its decimal mark as ".". */
    static bool localeUsesDecimalPoint(const QLocale& locale);
};
