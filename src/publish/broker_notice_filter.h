#pragma once

#include "publish/broker_notice.h"

#include <optional>

/**
 * Decides which broker problems are told, so that a broker that stays away
 * gives one notice and not one per retry: the first problem of an outage is
 * told, later ones only when they call for action and differ from the last
 * one told (a refused login after the broker came back, say). When the
 * connection is accepted again after a told problem, that is told once.
 */
class BrokerNoticeFilter {
public:
    /** Whether @p problem is to be told. */
    bool tellProblem(const BrokerNotice& problem);
    /** Whether an accepted connection is to be told (a problem was told before it). */
    bool tellConnected();

private:
    std::optional<BrokerNotice> told_;
};
