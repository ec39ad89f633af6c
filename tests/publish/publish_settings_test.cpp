// Publishing settings: the broker address, where the password comes from,
// the meter's name and the topics they make.
#include "publish/broker_password.h"
#include "publish/broker_url.h"
#include "publish/meter_name.h"
#include "publish/publish_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct GoodUrl {
    const char* text;
    bool tls;
    const char* host;
    int port;
    const char* user;
    const char* prefix;
    const char* readingTopic;
    const char* written;
};

TEST(BrokerUrlTest, ReadsEveryPartOfAGoodAddress)
{
    const GoodUrl cases[] = {
        { "mqtt://broker.lab/bench", false, "broker.lab", 1883, "", "bench", "bench/m1/reading",
            "mqtt://broker.lab:1883/bench" },
        { "mqtts://broker.lab/bench", true, "broker.lab", 8883, "", "bench", "bench/m1/reading",
            "mqtts://broker.lab:8883/bench" },
        { "mqtt://alice@10.0.0.5:1999/lab/floor2/", false, "10.0.0.5", 1999, "alice", "lab/floor2",
            "lab/floor2/m1/reading", "mqtt://alice@10.0.0.5:1999/lab/floor2" },
        { "MQTT://Broker", false, "broker", 1883, "", "", "m1/reading", "mqtt://broker:1883" },
        { "mqtt://broker/", false, "broker", 1883, "", "", "m1/reading", "mqtt://broker:1883" },
        { "mqtts://[::1]:8884/x", true, "::1", 8884, "", "x", "x/m1/reading", "mqtts://[::1]:8884/x" },
        { "mqtt://lab%40home@broker/p", false, "broker", 1883, "lab@home", "p", "p/m1/reading",
            "mqtt://lab%40home@broker:1883/p" },
        { "mqtt://broker/caf%C3%A9", false, "broker", 1883, "", "café", "café/m1/reading",
            "mqtt://broker:1883/caf%C3%A9" },
    };
    for (const GoodUrl& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto url = BrokerUrl::parse(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(url) << error.toStdString();
        EXPECT_EQ(url->tls, c.tls);
        EXPECT_EQ(url->host, QString::fromUtf8(c.host));
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->user, QString::fromUtf8(c.user));
        EXPECT_EQ(url->prefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(
            url->topic(QStringLiteral("m1"), QStringLiteral("reading")), QString::fromUtf8(c.readingTopic));
        EXPECT_EQ(url->toString(), QString::fromUtf8(c.written));
    }
}

TEST(BrokerUrlTest, RefusesABadAddressSayingWhy)
{
    const std::pair<const char*, const char*> cases[] = {
        { "mqtt://alice:secret@broker/lab", "a password does not go in the address" },
        { "mqtt://alice:@broker/lab", "a password does not go in the address" },
        { "mqtt://alice:secret@bro ker/lab", "mqtt://alice:***@bro ker/lab: a password does not go" },
        { "http://broker/lab", "unknown scheme \"http\"" },
        { "broker/lab", "it must start with mqtt:// or mqtts://" },
        { "mqtt:///lab", "it names no host" },
        { "mqtt://broker:0/lab", "port 0 cannot be connected to" },
        { "mqtt://broker:99999/lab", "bad MQTT address" },
        { "mqtt://broker:12ab/lab", "Invalid port" },
        { "mqtt://broker/lab/+", "must not contain \"+\" or \"#\"" },
        { "mqtt://broker/lab%23", "must not contain \"+\" or \"#\"" },
        { "mqtt://broker/lab//bench", "empty level" },
        { "mqtt://broker/lab?x=1", "query" },
        { "mqtt://broker/lab%0Abench", "control characters" },
        { " mqtt://broker/lab", "spaces around it" },
        { "", "it is empty" },
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(BrokerUrl::parse(QString::fromUtf8(text), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(why))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("secret"))) << "the error repeats the password";
    }
}

TEST(BrokerPasswordTest, ComesFromTheFileOrTheEnvironment)
{
    QTemporaryDir dir;
    const auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString unix = writeFile("unix", "s3cret\nsecond line\n");
    const QString dos = writeFile("dos", "s3cret\r\n");
    const QString bare = writeFile("bare", "pass word");
    const QString empty = writeFile("empty", "\n");
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const BrokerUrl withUser = *BrokerUrl::parse(QStringLiteral("mqtt://alice@broker/lab"), nullptr);
    const BrokerUrl anonymous = *BrokerUrl::parse(QStringLiteral("mqtt://broker/lab"), nullptr);

    struct Case {
        const char* name;
        const BrokerUrl& url;
        QString file;
        std::optional<QString> environment;
        bool ok;
        QString password;
        const char* error;
    };
    const Case cases[] = {
        { "file, first line only", withUser, unix, std::nullopt, true, QStringLiteral("s3cret"), "" },
        { "file with CR LF", withUser, dos, std::nullopt, true, QStringLiteral("s3cret"), "" },
        { "file without a line end", withUser, bare, std::nullopt, true, QStringLiteral("pass word"), "" },
        { "the file wins over the environment", withUser, unix, QStringLiteral("env"), true,
            QStringLiteral("s3cret"), "" },
        { "environment", withUser, {}, QStringLiteral("env"), true, QStringLiteral("env"), "" },
        { "neither: no password", withUser, {}, std::nullopt, true, {}, "" },
        { "environment without a user is left unused", anonymous, {}, QStringLiteral("env"), true, {}, "" },
        { "file without a user", anonymous, unix, std::nullopt, false, {}, "needs a user name" },
        { "empty file", withUser, empty, std::nullopt, false, {}, "is empty" },
        { "missing file", withUser, missing, std::nullopt, false, {}, "cannot read the MQTT password file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString password = QStringLiteral("left over");
        QString error;
        EXPECT_EQ(BrokerPassword::resolve(c.url, c.file, c.environment, &password, &error), c.ok);
        if (c.ok)
            EXPECT_EQ(password, c.password);
        else
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(MeterNameTest, DefaultsToTheHostAndThePortsShortName)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "/dev/ttyUSB0", "bench3", "bench3-ttyUSB0" },
        { "/dev/ttyUSB0", "bench3.lab.example.org", "bench3-ttyUSB0" },
        { "COM1", "bench3", "bench3-COM1" },
        { "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "bench3",
            "bench3-usb-FTDI_FT232R_A50285BI-if00-port0" },
        { "/dev/hidraw2/", "bench3", "bench3-hidraw2" },
        { "/dev/tty+odd#port", "my host", "my_host-tty_odd_port" },
        { "", "bench3", "bench3" },
        { "/dev/ttyS0", "", "ttyS0" },
    };
    for (const auto& [port, host, expected] : cases) {
        SCOPED_TRACE(port);
        const QString name = MeterName::defaultFor(QString::fromUtf8(port), QString::fromUtf8(host));
        EXPECT_EQ(name, QString::fromUtf8(expected));
        EXPECT_TRUE(MeterName::isValid(name, nullptr));
    }
}

TEST(MeterNameTest, RefusesANameThatIsNotOneTopicLevel)
{
    for (const char* bad : { "", "bench/3", "bench+", "bench#", "bench\t3" }) {
        QString error;
        EXPECT_FALSE(MeterName::isValid(QString::fromUtf8(bad), &error)) << bad;
        EXPECT_TRUE(error.startsWith(QLatin1String("bad meter name"))) << error.toStdString();
    }
    EXPECT_TRUE(MeterName::isValid(QStringLiteral("Bench 3 (Keithley shelf)"), nullptr));
}

TEST(PublishSettingsTest, ChecksTheMeterNameAndTheTopics)
{
    PublishSettings settings;
    settings.broker = *BrokerUrl::parse(QStringLiteral("mqtt://broker/lab"), nullptr);
    settings.meterName = QStringLiteral("bench3-ttyUSB0");
    QString error;
    EXPECT_TRUE(settings.check(&error)) << error.toStdString();
    settings.meterName = QStringLiteral("bench/3");
    EXPECT_FALSE(settings.check(&error));
    EXPECT_TRUE(error.contains(QLatin1String("bad meter name"))) << error.toStdString();
    settings.meterName = QString(70000, QLatin1Char('m'));
    EXPECT_FALSE(settings.check(&error));
    EXPECT_TRUE(error.startsWith(QLatin1String("cannot publish on the MQTT topic")))
        << error.left(80).toStdString();
}

} // namespace
