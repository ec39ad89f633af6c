#pragma once

#include <QMetaType>
#include <QString>

/** Where ReadingPublisher stands, for a status line or a settings dialog. */
struct PublishStatus {
    bool online = false; ///< a connection is up and rows are being published
    QString broker; ///< "host:port"
    QString meter;
    QString problem; ///< the last problem; empty while online
    qint64 cursor = 0; ///< the last row the broker acknowledged
    int inFlight = 0; ///< rows published and not acknowledged yet
    quint64 published = 0; ///< rows published, resends included
    quint64 resent = 0; ///< rows published again after a connection ended before their acknowledgement
};

Q_DECLARE_METATYPE(PublishStatus)
