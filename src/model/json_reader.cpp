/*
 * Parses a response body into a JSON object and reads typed fields from it, keeping only the first
 * failure. Reads by key go through value(), which settles missing and null keys, and then check
 * the JSON type. A reader reports through fail(), which sets a flag shared with its nested readers
 * and fills the caller's DecodeError. Required scalars return a filler such as 0 or an empty
 * string after a failure, so results count only once ok() has been checked.
 */
#include "json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace pinnet {

std::optional<QJsonObject> parseJsonObject(const QByteArray &body, DecodeError *error)
{
    // Qt's parser rejects invalid UTF-8 (overlong forms, surrogates, bytes past U+10FFFF),
    // trailing garbage and NaN/Infinity, and keeps integers that fit 64 bits exact.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            // The fault lies with the whole body, so a path left from an earlier use of the same
            // DecodeError must go.
            error->path.clear();
            error->detail = QStringLiteral("Invalid JSON at offset %1: %2")
                                .arg(parseError.offset)
                                .arg(parseError.errorString());
        }
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error) {
            error->path.clear();
            error->detail = QString::fromLatin1(DecodeDetail::kNotAnObjectRoot);
        }
        return std::nullopt;
    }
    return document.object();
}

// Each root reader starts its own State, so its failure does not stop another root. The error
// pointer may be null; otherwise its target must outlive this reader and every nested one, since
// all write through it.
JsonReader::JsonReader(const QJsonObject &object, QString path, DecodeError *error)
    : JsonReader(object, std::move(path), error, std::make_shared<State>())
{
}

JsonReader::JsonReader(const QJsonObject &object, QString path, DecodeError *error,
                       std::shared_ptr<State> state)
    : m_object(object), m_path(std::move(path)), m_error(error), m_state(std::move(state))
{
}

// Covers only the reads made so far, so check it after the last one, nested readers included.
bool JsonReader::ok() const
{
    return !m_state->failed;
}

void JsonReader::fail(const QString &path, const QString &detail)
{
    if (m_state->failed) return;
    m_state->failed = true;
    // The flag is already set, so ok() reports the failure even when the caller passed no
    // DecodeError.
    if (m_error) {
        m_error->path = path;
        m_error->detail = detail;
    }
}

// An empty m_path marks the root: "start" stays "start" there, and becomes "eventsToday[2].start"
// under "eventsToday[2]".
QString JsonReader::pathOf(const char *key) const
{
    const QString name = QString::fromUtf8(key);
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

QString JsonReader::elementPathOf(const char *key, qsizetype index) const
{
    return pathOf(key) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

std::optional<QJsonValue> JsonReader::value(const char *key, bool required)
{
    if (m_state->failed) return std::nullopt;
    // The lookup takes the key as Latin-1 while pathOf() takes it as UTF-8, so keys must be ASCII
    // for both to agree.
    const auto it = m_object.constFind(QLatin1String(key));
    // The end test comes first because an end iterator must not be dereferenced.
    if (it == m_object.constEnd() || it->isNull()) {
        if (required) {
            fail(pathOf(key),
                 QString::fromLatin1(it == m_object.constEnd() ? DecodeDetail::kMissingKey
                                                               : DecodeDetail::kNullValue));
        }
        return std::nullopt;
    }
    return *it;
}

namespace {

// JSON numbers arrive as one Qt type; an integer field takes only whole values that fit
// 64 bits. Qt keeps such literals exact (9007199254740993 stays odd) and stores 3.0 or 3e0
// as the integer 3; 3.5 or 1e19 have no 64-bit integer and are rejected.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    // toInteger() returns its default when the number is not a representable whole:
    // two different defaults tell that apart from a real 0 or 1.
    const qint64 a = value.toInteger(0);
    // For 3.5 the two calls give 0 and 1, so it is refused; for a real 1 both give 1.
    const qint64 b = value.toInteger(1);
    if (a != b) return std::nullopt;
    return a;
}

} // namespace

std::optional<QString> JsonReader::readString(const char *key, bool required)
{
    const auto v = value(key, required);
    // value() has already reported absence if the key was required; what remains to report here is
    // a present value of the wrong type.
    if (!v) return std::nullopt;
    if (!v->isString()) {
        fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedString));
        return std::nullopt;
    }
    return v->toString();
}

std::optional<qint64> JsonReader::readInteger(const char *key, bool required)
{
    const auto v = value(key, required);
    if (!v) return std::nullopt;
    const auto whole = wholeNumber(*v);
    if (!whole) fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedInteger));
    return whole;
}

std::optional<double> JsonReader::readNumber(const char *key, bool required)
{
    const auto v = value(key, required);
    if (!v) return std::nullopt;
    if (!v->isDouble()) {
        fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedNumber));
        return std::nullopt;
    }
    // Integers are accepted too, but beyond 2^53 a double may round them: 9007199254740993 reads
    // as 9007199254740992.
    return v->toDouble();
}

std::optional<bool> JsonReader::readBool(const char *key, bool required)
{
    const auto v = value(key, required);
    if (!v) return std::nullopt;
    // No conversion is tried: 0, 1 or "true" fails here.
    if (!v->isBool()) {
        fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedBool));
        return std::nullopt;
    }
    return v->toBool();
}

std::optional<QJsonObject> JsonReader::readObject(const char *key, bool required)
{
    const auto v = value(key, required);
    if (!v) return std::nullopt;
    if (!v->isObject()) {
        fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedObject));
        return std::nullopt;
    }
    return v->toObject();
}

QString JsonReader::requiredString(const char *key)
{
    // An empty string may be the real value or the filler after a failure; only ok() tells them
    // apart.
    return readString(key, true).value_or(QString());
}

std::optional<QString> JsonReader::optionalString(const char *key)
{
    return readString(key, false);
}

qint64 JsonReader::requiredInteger(const char *key)
{
    return readInteger(key, true).value_or(0);
}

std::optional<qint64> JsonReader::optionalInteger(const char *key)
{
    return readInteger(key, false);
}

double JsonReader::requiredNumber(const char *key)
{
    return readNumber(key, true).value_or(0.0);
}

std::optional<double> JsonReader::optionalNumber(const char *key)
{
    return readNumber(key, false);
}

bool JsonReader::requiredBool(const char *key)
{
    return readBool(key, true).value_or(false);
}

std::optional<bool> JsonReader::optionalBool(const char *key)
{
    return readBool(key, false);
}

std::optional<Instant> JsonReader::optionalTimestamp(const char *key)
{
    const auto text = readString(key, false);
    if (!text) return std::nullopt;
    const auto instant = parseTimestamp(*text);
    // Optional covers absence only: a present text that does not parse, such as "2024-05-01" with
    // no time or zone, fails the whole decode.
    if (!instant) fail(pathOf(key), QString::fromLatin1(DecodeDetail::kBadDatePrefix) + *text);
    return instant;
}

std::optional<QJsonObject> JsonReader::requiredObject(const char *key)
{
    return readObject(key, true);
}

std::optional<QJsonObject> JsonReader::optionalObject(const char *key)
{
    return readObject(key, false);
}

// An empty array is a valid result, and element types are not checked here; elementObject() does
// that one index at a time.
std::optional<QJsonArray> JsonReader::requiredArray(const char *key)
{
    const auto v = value(key, true);
    if (!v) return std::nullopt;
    if (!v->isArray()) {
        fail(pathOf(key), QString::fromLatin1(DecodeDetail::kExpectedArray));
        return std::nullopt;
    }
    return v->toArray();
}

std::optional<QJsonObject> JsonReader::elementObject(const QJsonArray &array, const char *key,
                                                     qsizetype index)
{
    // An index out of range gives none without recording a failure, so ok() stays true.
    if (m_state->failed || index < 0 || index >= array.size()) return std::nullopt;
    const QJsonValue v = array.at(index);
    if (!v.isObject()) {
        // A null element is not an absent record: arrays of records hold records only.
        fail(elementPathOf(key, index), QString::fromLatin1(DecodeDetail::kExpectedObject));
        return std::nullopt;
    }
    return v.toObject();
}

// The key only builds the path; nothing checks that the object was read under it. Passing on
// m_state makes a failure in the child stop the parent's later reads as well.
JsonReader JsonReader::child(const QJsonObject &object, const char *key) const
{
    return JsonReader(object, pathOf(key), m_error, m_state);
}

JsonReader JsonReader::element(const QJsonObject &object, const char *key, qsizetype index) const
{
    return JsonReader(object, elementPathOf(key, index), m_error, m_state);
}

} // namespace pinnet
