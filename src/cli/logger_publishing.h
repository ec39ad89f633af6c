#pragma once

#include "publish/publish_settings.h"

#include <QString>

#include <functional>
#include <memory>

class Journal;
class PublishingSink;

/**
 * The logger's publishing: a PublishingSink for the run's log @p log whose
 * notices (the broker lost, refusing, back) each become one line through
 * @p error, even with --quiet, and which says through @p note where it
 * publishes when it starts.
 */
std::unique_ptr<PublishingSink> startLoggerPublishing(const PublishSettings& settings, Journal& journal,
    qint64 log, const std::function<void(const QString&)>& note,
    const std::function<void(const QString&)>& error);
