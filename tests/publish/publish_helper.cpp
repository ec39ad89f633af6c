// A small program that publishes a reading every 50 ms to the broker named
// by its first argument, as meter bench1, and prints "online" once the
// broker has accepted it: the last-will test kills it with SIGKILL.
#include "publish/memory_row_source.h"
#include "publish/reading_publisher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: publish_helper mqtt://host:port/prefix\n");
        return 2;
    }
    QString error;
    const auto broker = BrokerUrl::parse(QString::fromLocal8Bit(argv[1]), &error);
    if (!broker) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    PublishSettings settings;
    settings.broker = *broker;
    settings.meterName = QStringLiteral("bench1");
    settings.keepAliveSeconds = 5;
    MemoryRowSource rows;
    ReadingPublisher publisher(settings, rows);
    QObject::connect(&publisher, &ReadingPublisher::statusChanged, [](const PublishStatus& status) {
        if (status.online) {
            std::printf("online\n");
            std::fflush(stdout);
        }
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ReadingFields fields;
        fields.no = rows.size() + 1;
        fields.time = QDateTime::currentDateTime()
                          .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                          .toString(Qt::ISODateWithMs);
        fields.acDc = QStringLiteral("DC");
        fields.value = 1.0;
        fields.text = QStringLiteral("1,000");
        fields.unit = QStringLiteral("V");
        fields.autoText = QStringLiteral("AUTO");
        rows.append(QStringLiteral("helper"), fields);
        publisher.rowsAdded();
    });
    tick.start(50);
    publisher.start();
    return app.exec();
}
