#pragma once

// Strict reading of server JSON: exact keys, null = absent, no coercion between JSON
// types. The first failure sticks and every later read returns an empty value, so a
// decoder can read a whole record and check ok() once.

#include "briefing.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace pinnet {

struct DecodeError
{
    QString path;   // where it failed, e.g. "eventsToday[2].start"; empty for the root
    QString detail; // e.g. "Bad date: 2024-05-01", "Missing key", "Expected a string"
};

// Parses a response body whose top level must be a JSON object.
std::optional<QJsonObject> parseJsonObject(const QByteArray &body, DecodeError *error);

// ISO 8601 internet date-time with a zone designator (Z or ±hh:mm), with or without
// fractional seconds. The zone in the text decides the instant.
std::optional<Instant> parseTimestamp(const QString &text);

class JsonReader
{
public:
    JsonReader(const QJsonObject &object, QString path, DecodeError *error);

    bool ok() const;

    QString requiredString(const char *key);
    std::optional<QString> optionalString(const char *key);
    qint64 requiredInteger(const char *key);
    std::optional<qint64> optionalInteger(const char *key);
    double requiredNumber(const char *key);
    std::optional<double> optionalNumber(const char *key);
    bool requiredBool(const char *key);
    std::optional<bool> optionalBool(const char *key);
    std::optional<Instant> optionalTimestamp(const char *key);
    // Nested values: read them with a reader made by child()/element().
    std::optional<QJsonObject> requiredObject(const char *key);
    std::optional<QJsonObject> optionalObject(const char *key);
    std::optional<QJsonArray> requiredArray(const char *key);

    JsonReader child(const QJsonObject &object, const char *key) const;
    JsonReader element(const QJsonObject &object, const char *key, qsizetype index) const;

    QString pathOf(const char *key) const;
    void fail(const QString &path, const QString &detail);

private:
    QJsonObject m_object;
    QString m_path;
    DecodeError *m_error;
};

} // namespace pinnet
