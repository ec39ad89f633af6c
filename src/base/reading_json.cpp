#include "base/reading_json.h"

#include "base/reading_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// One JSON value as text, escaped as JSON requires.
QByteArray json(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray ReadingJson::object(const ReadingFields& fields, const QString& run)
{
    // Written field by field, so the keys keep the order of the records table.
    QByteArray out = "{\"no\":" + QByteArray::number(fields.no);
    out += ",\"time\":" + json(fields.time);
    out += ",\"acdc\":" + json(fields.acDc);
    out += ",\"value\":" + (fields.value ? json(*fields.value) : QByteArray("null"));
    out += ",\"text\":" + json(fields.text);
    out += ",\"unit\":" + json(fields.unit);
    out += ",\"auto\":" + json(fields.autoText);
    if (fields.verdict)
        out += ",\"verdict\":" + json(*fields.verdict);
    if (!run.isEmpty())
        out += ",\"run\":" + json(run);
    out += '}';
    return out;
}
