/*
 * Keeps the last problem told and holds back repeats until a connection clears it.
 */
#include "publish/broker_notice_filter.h"

bool BrokerNoticeFilter::tellProblem(const BrokerNotice& problem)
{
    // Two wait-out problems in a row count as one outage.
    if (told_ && (*told_ == problem || (!problem.needsAction() && !told_->needsAction())))
        return false;
    told_ = problem;
    return true;
}

bool BrokerNoticeFilter::tellConnected()
{
    const bool tell = told_.has_value();
    told_.reset();
    return tell;
}
