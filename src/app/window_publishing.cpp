/*
 * Turns the user's publishing choice into a PublishingSink that sends logged readings to a broker,
 * and writes the texts the window shows about it. apply, portChanged and release decide whether to
 * restart. restart drops any sink, rebuilds the settings, and then either records a problem or
 * makes and starts a new sink that reads session_'s journal from the current log. rowLogged and
 * followLog pass new rows, or a newly begun log, on to the sink. tell rewords the sink's notices,
 * and statusChanged asks the window to read statusText again.
 */
#include "app/window_publishing.h"

#include "publish/broker_password.h"
#include "publish/meter_name.h"
#include "records/journal.h"
#include "records/records_journal.h"
#include "session/meter_session.h"
#include "session/publishing_sink.h"

namespace {

/** A sentence from a notice text: capital first, full stop last. */
QString sentence(const QString& text)
{
    // Empty text stays empty, so no lone full stop appears; "broker refused" becomes "Broker
    // refused.".
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1) + QLatin1Char('.');
}

} // namespace

WindowPublishing::WindowPublishing(MeterSession& session, std::function<QString()> port, QObject* parent)
    : QObject(parent)
    , session_(session)
    , port_(std::move(port))
{
}

WindowPublishing::~WindowPublishing()
{
    // Destruction goes through stop, so the sink is released the same way as on a restart.
    stop();
}

// Gives no settings, and puts the reason in error, when the broker is blank or unparsable or the
// finished settings fail their check.
std::optional<PublishSettings> WindowPublishing::settingsFor(
    const PublishingChoice& choice, const QString& password, const QString& port, QString* error)
{
    if (choice.broker.trimmed().isEmpty()) {
        *error = QStringLiteral("no broker address is set");
        return std::nullopt;
    }
    const std::optional<BrokerUrl> url = BrokerUrl::parse(choice.broker.trimmed(), error);
    if (!url)
        return std::nullopt;
    PublishSettings settings;
    settings.broker = *url;
    // An empty meter name is derived from the port, which is why portChanged may need a restart.
    settings.meterName = choice.meterName.isEmpty() ? MeterName::defaultFor(port) : choice.meterName;
    settings.caFile = choice.caFile;
    // MQTT sends a password only with a user name; the environment's wins, as for the logger.
    if (!url->user.isEmpty())
        settings.password = BrokerPassword::fromEnvironment().value_or(password);
    if (!settings.check(error))
        return std::nullopt;
    return settings;
}

void WindowPublishing::apply(const PublishingChoice& choice, const QString& password, const QString& refused)
{
    // The new values are stored before the return, so a later restart always uses them.
    const bool same = choice == choice_ && password == password_ && refused == refused_;
    choice_ = choice;
    password_ = password;
    refused_ = refused;
    // An unchanged choice that runs goes on as it is: nothing to reconnect.
    if (same && (sink_ || !choice_.on))
        return;
    restart();
}

void WindowPublishing::portChanged()
{
    // A port change matters only while publishing is on, no meter name is set and nothing holds
    // the start.
    if (!choice_.on || !choice_.meterName.isEmpty() || held_)
        return;
    // A running sink whose default name would not change is left connected.
    if (sink_ && settings_.meterName == MeterName::defaultFor(port_()))
        return;
    restart();
}

void WindowPublishing::release()
{
    if (!held_)
        return;
    held_ = false;
    restart();
}

void WindowPublishing::stop()
{
    // The sink says "offline" and leaves its cursor in the journal for the next start.
    sink_.reset();
    // Zero means no log is followed; the next restart reads the current one.
    log_ = 0;
}

void WindowPublishing::restart()
{
    stop();
    problem_.clear();
    // Off or held: no sink, no problem, only a fresh status.
    if (held_ || !choice_.on) {
        emit statusChanged();
        return;
    }
    QString error;
    const std::optional<PublishSettings> settings = settingsFor(choice_, password_, port_(), &error);
    // When the settings fail, the reason is wrapped in a message that names where to set the
    // broker.
    if (!settings)
        problem_ = QStringLiteral("Readings are not published: %1.\nThey are logged as always; set the "
                                  "broker in ComSetup \u203a Publishing\u2026.")
                       .arg(error);
    else if (!refused_.isEmpty() && !settings->broker.user.isEmpty() && !BrokerPassword::fromEnvironment())
        problem_ = refused_; // a password others could read is not sent, and no login without it is tried
    if (!problem_.isEmpty()) {
        emit notice(problem_);
        emit statusChanged();
        return;
    }
    // The settings are kept so that portChanged can compare the meter name later.
    settings_ = *settings;
    // tune_, when set, may adjust the settings before the sink is made from them.
    if (tune_)
        tune_(settings_);
    sink_ = std::make_unique<PublishingSink>(settings_, session_.journal());
    connect(sink_.get(), &PublishingSink::notice, this, &WindowPublishing::tell);
    connect(sink_.get(), &PublishingSink::statusChanged, this, &WindowPublishing::statusChanged);
    log_ = session_.recordsJournal().currentLog();
    // A failed start keeps the sink running and only records the problem, which statusText then
    // appends.
    if (!sink_->start(log_))
        problem_ = QStringLiteral("the journal cannot keep the readings that wait for the broker: an outage "
                                  "loses them");
    emit statusChanged();
}

void WindowPublishing::rowLogged(const LoggedRow& row)
{
    if (!sink_)
        return;
    const qint64 log = session_.recordsJournal().currentLog();
    // The journal's current log is compared with the one the sink follows, to catch a log begun
    // since the last row.
    if (log != log_) {
        // A log begun since the sink last looked: this row, its first, is
        // in the journal already and is read from there.
        log_ = log;
        sink_->logStarted(log_);
        return;
    }
    sink_->rowLogged(row);
}

void WindowPublishing::followLog()
{
    if (!sink_)
        return;
    const qint64 log = session_.recordsJournal().currentLog();
    if (log == log_)
        return;
    log_ = log;
    sink_->logStarted(log_);
}

PublishStatus WindowPublishing::status() const
{
    // Without a sink this gives a default status.
    return sink_ ? sink_->status() : PublishStatus {};
}

QString WindowPublishing::statusText() const
{
    // The checks run in order of precedence: off, then held, then a missing sink, which shows only
    // the problem.
    if (!choice_.on)
        return QStringLiteral("Publishing is off.");
    if (held_)
        return QStringLiteral("Publishing starts once the window is up.");
    if (!sink_)
        return problem_;
    const PublishStatus st = sink_->status();
    // published is added by a second arg because the multi-argument overload takes only strings.
    QString text = st.online
        ? QStringLiteral("Connected to %1 as %2: %3 readings published.")
              .arg(st.broker, st.meter)
              .arg(st.published)
        : QStringLiteral("Not connected to %1 (%2): readings wait in the journal.")
              .arg(st.broker, st.problem.isEmpty() ? QStringLiteral("connecting") : st.problem);
    if (!problem_.isEmpty())
        text += QLatin1Char(' ') + sentence(problem_);
    return text;
}

void WindowPublishing::tell(const BrokerNotice& told)
{
    QString text = sentence(told.text);
    // Returning brokers get a note that the waiting readings go out in order; otherwise the text
    // depends on whether the user must change settings.
    if (told.kind == BrokerNotice::Kind::Back)
        text += QStringLiteral("\nThe readings that waited in the journal are published in order.");
    else if (told.needsAction())
        text += QStringLiteral("\nReadings are still logged and wait in the journal. Check the settings in "
                               "ComSetup \u203a Publishing\u2026.");
    else
        text += QStringLiteral("\nReadings are still logged and wait in the journal; they are published in "
                               "order when the broker is back. Connecting is tried again, at most every 30 "
                               "seconds.");
    emit notice(text);
}
