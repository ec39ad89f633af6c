#pragma once

#include "app/app_settings.h"
#include "publish/broker_notice.h"
#include "publish/publish_settings.h"
#include "publish/publish_status.h"
#include "records/record_sink.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MeterSession;
class PublishingSink;

/**
 * The window's publishing: a PublishingSink over the session's journal,
 * started for the log the records table fills while publishing is on, and
 * made anew whenever the settings change. Rows wait in the journal while
 * it is not running, so nothing is lost and the broker's cursor says where
 * to go on. Display-free: the window shows notice() and status().
 *
 * Held from the start until the window releases it (after the question
 * about rows of a crashed run), so that restored rows are published from
 * their place in the journal, once.
 */
class WindowPublishing : public QObject {
    Q_OBJECT
public:
    /** @p port gives the port the meter is read from now, for the default meter name. */
    WindowPublishing(MeterSession& session, std::function<QString()> port, QObject* parent = nullptr);
    ~WindowPublishing() override;

    /**
     * What the window would publish with for @p choice: the address parsed,
     * the meter name (the default for @p port when none is set), the CA
     * file and @p password, unless BRENMOOR_MQTT_PASSWORD is set, which wins.
     * Nullopt with @p error set when the choice cannot be published with.
     */
    static std::optional<PublishSettings> settingsFor(
        const PublishingChoice& choice, const QString& password, const QString& port, QString* error);

    /**
     * Publishes as @p choice says, with @p password, from now on: the sink
     * is made anew when anything changed. @p refused, when set, is why the
     * kept password cannot be used: publishing then waits for a usable one.
     */
    void apply(const PublishingChoice& choice, const QString& password, const QString& refused = {});
    /** The port may have changed: a default meter name follows it. */
    void portChanged();
    /** Publishing may start (see the class). */
    void release();
    /** Stops publishing for good, before the journal closes at the end of the program. */
    void stop();

    /** A row the journal took for the current log. */
    void rowLogged(const LoggedRow& row);
    /** The records table's log may have changed (New, Open); its rows follow. */
    void followLog();

    /** Changes the settings of every sink made from now on (tests shorten the waits). */
    void setTuning(std::function<void(PublishSettings&)> tune) { tune_ = std::move(tune); }

    const PublishingChoice& choice() const { return choice_; }
    /** Whether a sink runs. */
    bool running() const { return sink_ != nullptr; }
    /** The settings the sink runs with; meaningful while running(). */
    const PublishSettings& settings() const { return settings_; }
    /** Where the sink stands. */
    PublishStatus status() const;
    /** One line for the user: off, waiting, connected or the last problem. */
    QString statusText() const;

signals:
    /** A sentence for the user's one publishing notice: the broker lost, refusing or back, or a bad setting.
     */
    void notice(const QString& text);
    void statusChanged();

private:
    void restart();
    void tell(const BrokerNotice& notice);

    MeterSession& session_;
    std::function<QString()> port_;
    std::function<void(PublishSettings&)> tune_;
    PublishingChoice choice_;
    QString password_;
    QString refused_;
    PublishSettings settings_;
    QString problem_; ///< why publishing is on but not running
    std::unique_ptr<PublishingSink> sink_;
    qint64 log_ = 0; ///< the log the sink publishes into
    bool held_ = true;
};
