#pragma once

#include "publish/broker_notice.h"

#include <QMetaType>

/** What the client's network thread tells its owner, across threads. */
struct MqttClientEvent {
    enum class Kind {
        Connected, ///< the broker accepted connection @c connection
        Ended, ///< connection attempt @c connection ended, for @c problem
        Acknowledged, ///< the broker acknowledged message @c mid of @c connection
    };
    Kind kind = Kind::Connected;
    quint64 connection = 0; ///< counts the attempts from 1
    int mid = 0;
    BrokerNotice problem;
};

Q_DECLARE_METATYPE(MqttClientEvent)
