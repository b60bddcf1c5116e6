#pragma once

// Strict reading of server JSON: exact keys, null = absent, no coercion between JSON
// types. The first failure sticks and every later read returns an empty value, so a
// decoder can read a whole record and check ok() once.

#include "briefing.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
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

// Detail texts of DecodeError, for callers and tests that check which rule failed.
namespace DecodeDetail {
inline constexpr char kMissingKey[] = "Missing key";
inline constexpr char kNullValue[] = "Null value";
inline constexpr char kNotAnObjectRoot[] = "Expected a JSON object at the top level";
inline constexpr char kExpectedString[] = "Expected a string";
inline constexpr char kExpectedInteger[] = "Expected an integer";
inline constexpr char kExpectedNumber[] = "Expected a number";
inline constexpr char kExpectedBool[] = "Expected a boolean";
inline constexpr char kExpectedObject[] = "Expected an object";
inline constexpr char kExpectedArray[] = "Expected an array";
inline constexpr char kBadDatePrefix[] = "Bad date: ";
} // namespace DecodeDetail

class JsonReader
{
public:
    JsonReader(const QJsonObject &object, QString path, DecodeError *error);

    bool ok() const;

    QString requiredString(const char *key);
    std::optional<QString> optionalString(const char *key);
    // Integers are whole JSON numbers that fit 64 bits: 3.0 and 3e0 count, 3.5 does not.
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
    // The index-th element of an array read under `key`, which must be an object.
    std::optional<QJsonObject> elementObject(const QJsonArray &array, const char *key,
                                             qsizetype index);

    QString pathOf(const char *key) const;
    QString elementPathOf(const char *key, qsizetype index) const; // "key[index]"
    // Records the first failure only; later calls are ignored.
    void fail(const QString &path, const QString &detail);

private:
    // Shared by a reader and every child()/element() made from it, so a failure deep in
    // the tree is seen by the root reader's ok().
    struct State
    {
        bool failed = false;
    };

    JsonReader(const QJsonObject &object, QString path, DecodeError *error,
               std::shared_ptr<State> state);

    // The value under `key`, or none when the key is missing or null (absent). With
    // `required`, absence is a failure.
    std::optional<QJsonValue> value(const char *key, bool required);
    std::optional<QString> readString(const char *key, bool required);
    std::optional<qint64> readInteger(const char *key, bool required);
    std::optional<double> readNumber(const char *key, bool required);
    std::optional<bool> readBool(const char *key, bool required);
    std::optional<QJsonObject> readObject(const char *key, bool required);

    QJsonObject m_object;
    QString m_path;
    DecodeError *m_error;
    std::shared_ptr<State> m_state;
};

} // namespace pinnet
