/*
 * Runs a real mosquitto process for a test from a configuration generated in a temporary folder.
 * start() picks a loopback port, writes the configuration (with a password file built by
 * mosquitto_passwd when users are given), launches the broker and polls a TCP connect until it
 * listens. stop(), freeze() and thaw() act on the process through signals. Because the
 * configuration sets log_type all, tests count PUBLISH lines in broker.log by regular expression.
 */
#include "mosquitto_broker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Whether something accepts TCP connections on 127.0.0.1:port.
bool accepting(quint16 port)
{
    // SOCK_CLOEXEC keeps the probe socket out of any child process started meanwhile.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect proves a listener is there; the socket is closed at once.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Binding to port 0 lets the kernel pick a free port, which getsockname() reads back; closing the
// socket frees it again, so another process may take it before the broker binds it. Returns 0 on
// failure.
quint16 freeLocalPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

MosquittoBroker::MosquittoBroker(Options options)
    : options_(std::move(options))
{
    // Merged channels let readAll() collect standard output and standard error together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

QString MosquittoBroker::url(const QString& prefix, const QString& user) const
{
    const QString scheme = options_.certFile.isEmpty() ? QStringLiteral("mqtt") : QStringLiteral("mqtts");
    const QString login = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return scheme + QStringLiteral("://") + login + QStringLiteral("127.0.0.1:") + QString::number(port_)
        + QLatin1Char('/') + prefix;
}

bool MosquittoBroker::writeConfig(QString* error)
{
    QString config = QStringLiteral("listener %1 127.0.0.1\n").arg(port_);
    config += QStringLiteral("log_dest file %1/broker.log\n").arg(dir_.path());
    config += QStringLiteral("log_type all\n");
    if (options_.persistence)
        config += QStringLiteral("persistence true\npersistence_location %1/\n").arg(dir_.path());
    else
        config += QStringLiteral("persistence false\n");
    // Run as root, mosquitto drops to its own user unless told to stay, and
    // could then not read the temporary folder.
    if (geteuid() == 0)
        config += QStringLiteral("user root\n");
    if (!options_.certFile.isEmpty())
        config += QStringLiteral("certfile %1\nkeyfile %2\n").arg(options_.certFile, options_.keyFile);
    if (options_.users.isEmpty()) {
        config += QStringLiteral("allow_anonymous true\n");
    } else {
        // The password file is rebuilt on each launch; removing it first makes the first user's
        // call create a fresh file.
        const QString passwords = dir_.filePath(QStringLiteral("passwords"));
        QFile::remove(passwords);
        for (auto user = options_.users.cbegin(); user != options_.users.cend(); ++user) {
            QStringList arguments { QStringLiteral("-b"), passwords, user.key(), user.value() };
            // -c creates the file and is needed only for the first user; later users are appended
            // to it.
            if (!QFile::exists(passwords))
                arguments.prepend(QStringLiteral("-c"));
            QProcess tool;
            tool.start(QStringLiteral("mosquitto_passwd"), arguments);
            if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
                *error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(tool.readAll());
                return false;
            }
        }
        config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
    }
    QFile file(dir_.filePath(QStringLiteral("mosquitto.conf")));
    // A short write also counts as a failure, reported with the file's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool MosquittoBroker::waitUntilListening(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (accepting(port_))
            return true;
        if (process_.state() == QProcess::NotRunning)
            return false;
        // Serves as a 20 ms sleep between probes that returns early if the broker exits.
        process_.waitForFinished(20);
    }
    return false;
}

bool MosquittoBroker::launch()
{
    QString error;
    if (!writeConfig(&error)) {
        errors_ += error;
        return false;
    }
    process_.start(QStringLiteral("mosquitto"),
        { QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf")) });
    if (!process_.waitForStarted(5000)) {
        errors_ += process_.errorString();
        return false;
    }
    if (waitUntilListening(10000))
        return true;
    // On timeout the broker is killed and its output is kept in errors_ for log().
    process_.kill();
    process_.waitForFinished(5000);
    errors_ += QString::fromLocal8Bit(process_.readAll());
    return false;
}

bool MosquittoBroker::start()
{
    if (isRunning())
        return true;
    // A port of 0 means the broker was never started.
    const bool firstStart = port_ == 0;
    // On a first start, a port found free may be taken before the broker
    // binds it: another is tried. A restart keeps its port, which the last
    // run's connections may hold a moment longer.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (firstStart)
            port_ = freeLocalPort();
        if (launch())
            return true;
        if (!firstStart)
            QThread::msleep(200);
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (!isRunning())
        return;
    // A process stopped by freeze() would not act on SIGTERM until continued, so it is thawed
    // first.
    thaw();
    process_.terminate();
    // Ten seconds to exit after SIGTERM, then SIGKILL.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    errors_ += QString::fromLocal8Bit(process_.readAll());
}

void MosquittoBroker::freeze()
{
    if (isRunning())
        ::kill(pid_t(process_.processId()), SIGSTOP);
}

void MosquittoBroker::thaw()
{
    if (isRunning())
        ::kill(pid_t(process_.processId()), SIGCONT);
}

QString MosquittoBroker::log()
{
    QFile file(dir_.filePath(QStringLiteral("broker.log")));
    // errors_ comes first, followed by the log file when it can be read.
    QString out = errors_;
    if (file.open(QIODevice::ReadOnly))
        out += QString::fromLocal8Bit(file.readAll());
    return out;
}

qsizetype MosquittoBroker::countInLog(const QRegularExpression& pattern)
{
    QFile file(dir_.filePath(QStringLiteral("broker.log")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qsizetype count = 0;
    // Each line is decoded and matched separately; for example, three lines containing "Sending
    // PUBLISH to c1 (d1," give 3 for redeliveriesTo("c1").
    while (!file.atEnd())
        count += pattern.match(QString::fromUtf8(file.readLine())).hasMatch() ? 1 : 0;
    return count;
}

qsizetype MosquittoBroker::publishesReceived(const QString& clientPrefix, const QString& topic)
{
    // "Received PUBLISH from bm5082-bench1-7724b5ba (d0, q1, r0, m2, 'lab/bench1/reading', ... (127 bytes))"
    return countInLog(QRegularExpression(
        QStringLiteral("Received PUBLISH from %1\\S* \\(.*'%2'")
            .arg(QRegularExpression::escape(clientPrefix), QRegularExpression::escape(topic))));
}

qsizetype MosquittoBroker::redeliveriesTo(const QString& clientId)
{
    // The space after the id keeps "c1" from matching "c10"; d1 is the duplicate flag the broker
    // logs.
    return countInLog(QRegularExpression(
        QStringLiteral("Sending PUBLISH to %1 \\(d1,").arg(QRegularExpression::escape(clientId))));
}

} // namespace testsupport
