#pragma once

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

/**
 * A real mosquitto broker for one test: on 127.0.0.1 only, on a free port,
 * with a configuration, log and (when asked for) persistence folder of its
 * own in a temporary folder. Stopped when the object goes.
 */
class MosquittoBroker {
public:
    struct Options {
        /** Keep sessions and queued messages across a stop and start (in the temporary folder). */
        bool persistence = false;
        /** User names and passwords; when there are any, anonymous logins are refused. */
        QMap<QString, QString> users;
        /** A TLS listener with this certificate and key (PEM files). */
        QString certFile;
        QString keyFile;
    };

    explicit MosquittoBroker(Options options);
    MosquittoBroker()
        : MosquittoBroker(Options {})
    {
    }
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    /**
     * Starts the broker and waits until it takes connections. The first
     * start picks a free port; later starts use the same one. False (see
     * log()) when it would not start.
     */
    bool start();
    /** Stops the broker with SIGTERM, as a service manager would, and waits for it. */
    void stop();
    /** Freezes the broker (SIGSTOP): its connections stay open and silent. */
    void freeze();
    /** Lets a frozen broker go on (SIGCONT). */
    void thaw();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    quint16 port() const { return port_; }
    /** mqtt://[user@]127.0.0.1:port/prefix (mqtts:// for a TLS listener). */
    QString url(const QString& prefix = QStringLiteral("lab"), const QString& user = {}) const;
    /** The broker's log and what it wrote to its standard error, for failure messages. */
    QString log();
    /** How many lines of the log (all runs; it logs every packet) match @p pattern. */
    qsizetype countInLog(const QRegularExpression& pattern);
    /** PUBLISH packets the broker received on @p topic from clients whose id starts with @p clientPrefix. */
    qsizetype publishesReceived(const QString& clientPrefix, const QString& topic);
    /** PUBLISH packets the broker sent @p clientId again after a restart or reconnection (DUP set). */
    qsizetype redeliveriesTo(const QString& clientId);

private:
    bool writeConfig(QString* error);
    bool launch();
    bool waitUntilListening(int ms);

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString errors_;
};

/** A free TCP port on 127.0.0.1 at the time of asking. */
quint16 freeLocalPort();

} // namespace testsupport
