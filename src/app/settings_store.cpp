/*
 * Loads and saves the application's settings in an INI file through one QSettings object. load()
 * starts from the given defaults and replaces each field whose key is present and passes its
 * check, gathering the keys that fail into one message. A file that cannot be read or has a status
 * error leaves all defaults, and a file with a format error is renamed aside and a fresh QSettings
 * is opened on the path. save() and clear() write through that same object and return the text of
 * a failed sync, or an empty string when the sync succeeds.
 */
#include "app/settings_store.h"

#include "publish/broker_url.h"
#include "publish/meter_name.h"
#include "records/reading_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString PortKey = QStringLiteral("port/chosen");
const QString HighKey = QStringLiteral("limits/high");
const QString LowKey = QStringLiteral("limits/low");
const QString AlarmMaxKey = QStringLiteral("alarm/max");
const QString AlarmMinKey = QStringLiteral("alarm/min");
const QString AlarmMaxOnKey = QStringLiteral("alarm/maxOn");
const QString AlarmMinOnKey = QStringLiteral("alarm/minOn");
const QString IntervalKey = QStringLiteral("log/interval");
const QString IntervalOnKey = QStringLiteral("log/intervalOn");
const QString RepeatKey = QStringLiteral("log/repeat");
const QString RecordLimitKey = QStringLiteral("log/recordLimit");
const QString DecimalPointKey = QStringLiteral("display/decimalPoint");
const QString FillKey = QStringLiteral("chart/fill");
const QString PointsKey = QStringLiteral("chart/pointsPerPage");
const QString EnlargedKey = QStringLiteral("chart/enlarged");
const QString DialogsGroup = QStringLiteral("dialogs");
const QString PositionKey = QStringLiteral("window/position");
const QString PublishOnKey = QStringLiteral("publishing/on");
const QString PublishBrokerKey = QStringLiteral("publishing/broker");
const QString PublishMeterKey = QStringLiteral("publishing/meter");
const QString PublishCaFileKey = QStringLiteral("publishing/caFile");

/** Reads one value, taking the default (and naming the key in @p bad) when it does not pass @p valid. */
class Reader {
public:
    // Both references are held, so the Reader must not outlive the settings or the list of bad
    // keys.
    Reader(QSettings& file, QStringList& bad)
        : file_(file)
        , bad_(bad)
    {
    }

    void text(const QString& key, QString& into, const QRegularExpression& valid)
    {
        // An absent key keeps the default without a complaint.
        if (!file_.contains(key))
            return;
        const QVariant v = file_.value(key);
        const QString s = v.toString();
        // The value must convert to text, and the text must match the whole pattern.
        if (v.canConvert<QString>() && valid.match(s).hasMatch())
            into = s;
        else
            bad_ << key;
    }

    void flag(const QString& key, bool& into)
    {
        if (!file_.contains(key))
            return;
        const QString s = file_.value(key).toString();
        // Only the exact texts "true" and "false" are taken; "1" or "yes" are named as bad.
        if (s == QLatin1String("true") || s == QLatin1String("false"))
            into = s == QLatin1String("true");
        else
            bad_ << key;
    }

private:
    QSettings& file_;
    QStringList& bad_;
};

QRegularExpression whole(const QString& pattern)
{
    // An anchored pattern must cover the whole text, so "COM5" fails "COM[1-4]" rather than
    // matching its first four letters.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

QString SettingsStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("brenmoor5082/brenmoor5082.conf"));
}

SettingsStore::SettingsStore(QString path)
    : path_(std::move(path))
    , file_(std::make_unique<QSettings>(path_, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

SettingsStore::Loaded SettingsStore::load(const AppSettings& defaults)
{
    Loaded loaded;
    loaded.settings = defaults;
    const QFileInfo info(path_);
    if (!info.exists())
        return loaded;
    // Opening the file first tells a file the user may not read apart from one whose contents
    // QSettings cannot parse.
    QFile probe(path_);
    if (!probe.open(QIODevice::ReadOnly)) {
        loaded.problem
            = QStringLiteral("The settings file %1 cannot be read: %2.\nThe default settings are used.")
                  .arg(QDir::toNativeSeparators(path_), probe.errorString());
        return loaded;
    }
    probe.close();
    // A file QSettings cannot parse is renamed aside, so the next save does not write over it.
    if (file_->status() == QSettings::FormatError) {
        loaded.problem = setAside(QStringLiteral("is damaged"));
        return loaded;
    }
    if (file_->status() != QSettings::NoError) {
        loaded.problem
            = QStringLiteral("The settings file %1 cannot be read.\nThe default settings are used.")
                  .arg(QDir::toNativeSeparators(path_));
        return loaded;
    }

    AppSettings& s = loaded.settings;
    QStringList bad;
    Reader read(*file_, bad);
    // Accepted are COM1 to COM4, or a path that starts with "/" followed by a character other than
    // a space.
    read.text(PortKey, s.port, whole(QStringLiteral("COM[1-4]|/\\S.*")));
    // The limit fields take what their key filter lets through.
    const QRegularExpression limitText = whole(QStringLiteral("[-+,.'`0-9]{0,20}"));
    read.text(HighKey, s.highLimit, limitText);
    read.text(LowKey, s.lowLimit, limitText);
    const QRegularExpression alarmText = whole(QStringLiteral("[-+0-9]{0,10}"));
    read.text(AlarmMaxKey, s.alarmMax, alarmText);
    read.text(AlarmMinKey, s.alarmMin, alarmText);
    read.flag(AlarmMaxOnKey, s.alarmMaxOn);
    read.flag(AlarmMinOnKey, s.alarmMinOn);
    const QRegularExpression digits = whole(QStringLiteral("[0-9]{0,9}"));
    read.text(IntervalKey, s.interval, digits);
    read.flag(IntervalOnKey, s.intervalOn);
    read.flag(RepeatKey, s.repeat);
    // The limit must be an integer equal to one of the record limit items; any other number is
    // named as bad.
    if (file_->contains(RecordLimitKey)) {
        bool ok = false;
        const qint32 limit = file_->value(RecordLimitKey).toString().toInt(&ok);
        const auto& items = ReadingLog::limitItems();
        if (ok && std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.limit == limit; }))
            s.recordLimit = limit;
        else
            bad << RecordLimitKey;
    }
    // save() writes this key every time, so its absence means the file holds no save, as on a
    // first start or after clear().
    loaded.firstStart = !file_->contains(DecimalPointKey);
    read.flag(DecimalPointKey, s.decimalPoint);
    read.flag(FillKey, s.fill);
    read.text(PointsKey, s.pointsPerPage, digits);
    read.flag(EnlargedKey, s.enlarged);

    file_->beginGroup(DialogsGroup);
    // Each subgroup of the dialogs group becomes one entry; its folder and filter are taken as
    // they are, and a missing one reads as an empty string.
    for (const QString& dialog : file_->childGroups()) {
        DialogPlace place;
        place.folder = file_->value(dialog + QStringLiteral("/folder")).toString();
        place.filter = file_->value(dialog + QStringLiteral("/filter")).toString();
        s.dialogs.insert(dialog, place);
    }
    file_->endGroup();

    if (file_->contains(PositionKey)) {
        const QVariant v = file_->value(PositionKey);
        // Only a value stored as a point is taken; text or numbers under this key are named as
        // bad.
        if (v.typeId() == QMetaType::QPoint)
            s.position = v.toPoint();
        else
            bad << PositionKey;
    }

    PublishingChoice& publishing = s.publishing;
    read.flag(PublishOnKey, publishing.on);
    if (file_->contains(PublishBrokerKey)) {
        const QString broker = file_->value(PublishBrokerKey).toString();
        // An empty broker is taken as it is; any other text must pass BrokerUrl::parse.
        if (broker.isEmpty() || BrokerUrl::parse(broker, nullptr))
            publishing.broker = broker;
        else
            bad << PublishBrokerKey;
    }
    if (file_->contains(PublishMeterKey)) {
        const QString meter = file_->value(PublishMeterKey).toString();
        if (meter.isEmpty() || MeterName::isValid(meter, nullptr))
            publishing.meterName = meter;
        else
            bad << PublishMeterKey;
    }
    // Any single line of text passes, since "." does not match a line break.
    read.text(PublishCaFileKey, publishing.caFile, whole(QStringLiteral(".*")));

    // One message names every rejected key, separated by commas.
    if (!bad.isEmpty()) {
        loaded.problem
            = QStringLiteral("Some settings in %1 could not be used (%2).\nTheir defaults are used instead.")
                  .arg(QDir::toNativeSeparators(path_), bad.join(QStringLiteral(", ")));
    }
    return loaded;
}

QString SettingsStore::setAside(const QString& why)
{
    // Kept for a look, out of the way of the next save.
    const QString aside = path_ + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The old QSettings object is destroyed before the rename, so the file is not held open while
    // it moves; the new object opens on a path with no file and starts empty.
    file_.reset();
    const bool moved = QFile::rename(path_, aside);
    file_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    // When the rename fails, the message says nothing of a copy set aside.
    if (moved) {
        return QStringLiteral(
            "The settings file %1 %2. It was set aside as %3.\nThe default settings are used.")
            .arg(QDir::toNativeSeparators(path_), why, QDir::toNativeSeparators(aside));
    }
    return QStringLiteral("The settings file %1 %2.\nThe default settings are used.")
        .arg(QDir::toNativeSeparators(path_), why);
}

QString SettingsStore::save(const AppSettings& s)
{
    QSettings& f = *file_;
    f.setValue(PortKey, s.port);
    f.setValue(HighKey, s.highLimit);
    f.setValue(LowKey, s.lowLimit);
    f.setValue(AlarmMaxKey, s.alarmMax);
    f.setValue(AlarmMinKey, s.alarmMin);
    f.setValue(AlarmMaxOnKey, s.alarmMaxOn);
    f.setValue(AlarmMinOnKey, s.alarmMinOn);
    f.setValue(IntervalKey, s.interval);
    f.setValue(IntervalOnKey, s.intervalOn);
    f.setValue(RepeatKey, s.repeat);
    f.setValue(RecordLimitKey, s.recordLimit);
    f.setValue(DecimalPointKey, s.decimalPoint);
    f.setValue(FillKey, s.fill);
    f.setValue(PointsKey, s.pointsPerPage);
    f.setValue(EnlargedKey, s.enlarged);
    // The whole dialogs group is removed first, so dialogs no longer in the map are not left in
    // the file.
    f.remove(DialogsGroup);
    for (auto it = s.dialogs.cbegin(); it != s.dialogs.cend(); ++it) {
        f.setValue(DialogsGroup + QLatin1Char('/') + it.key() + QStringLiteral("/folder"), it->folder);
        f.setValue(DialogsGroup + QLatin1Char('/') + it.key() + QStringLiteral("/filter"), it->filter);
    }
    // A window with no saved position has its key removed, so a later load keeps the default.
    if (s.position)
        f.setValue(PositionKey, *s.position);
    else
        f.remove(PositionKey);
    f.setValue(PublishOnKey, s.publishing.on);
    f.setValue(PublishBrokerKey, s.publishing.broker);
    f.setValue(PublishMeterKey, s.publishing.meterName);
    f.setValue(PublishCaFileKey, s.publishing.caFile);
    return writeProblem();
}

QString SettingsStore::clear()
{
    // Every key in the file is removed; the defaults apply at the next load.
    file_->clear();
    return writeProblem();
}

QString SettingsStore::writeProblem()
{
    // The settings folder is created first, so the first save on a fresh system has a folder to
    // write into.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_->sync();
    // The status is read after sync(), so it reflects this write.
    if (file_->status() == QSettings::NoError)
        return {};
    return QStringLiteral("The settings cannot be saved to %1.").arg(QDir::toNativeSeparators(path_));
}
