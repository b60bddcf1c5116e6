/*
 * Turns a write action into the JSON the server receives and turns the server's answer back into a
 * result. The constructor is private, so an action comes from a named factory that pairs a kind
 * with its one piece of text. body() alone knows the wire names, and jsonBody() serialises
 * whatever it returns. Replies are read strictly first, with a lenient layer on top for callers
 * that already know the request succeeded.
 */
#include "pinnet_action.h"

#include "model/json_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace pinnet {

PinnetAction::PinnetAction(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload))
{
}

PinnetAction PinnetAction::habitToggle(QString habitId)
{
    return PinnetAction(Kind::habitToggle, std::move(habitId));
}

PinnetAction PinnetAction::choreDone(QString choreId)
{
    return PinnetAction(Kind::choreDone, std::move(choreId));
}

PinnetAction PinnetAction::capture(QString text)
{
    return PinnetAction(Kind::capture, std::move(text));
}

PinnetAction PinnetAction::spendingRefresh()
{
    return PinnetAction(Kind::spendingRefresh, {});
}

QMap<QString, QString> PinnetAction::body() const
{
    // With no default label, a compiler that checks switches can point out a kind added without a
    // wire form.
    switch (m_kind) {
    case Kind::habitToggle:
        return {{QStringLiteral("type"), QStringLiteral("habit.toggle")},
                {QStringLiteral("id"), m_payload}};
    case Kind::choreDone:
        return {{QStringLiteral("type"), QStringLiteral("chore.done")},
                {QStringLiteral("id"), m_payload}};
    case Kind::capture:
        return {{QStringLiteral("type"), QStringLiteral("capture")},
                {QStringLiteral("text"), m_payload}};
    case Kind::spendingRefresh:
        return {{QStringLiteral("type"), QStringLiteral("spending.refresh")}};
    }
    return {};
}

QByteArray PinnetAction::jsonBody() const
{
    // The JSON writer escapes the values, so a captured text may hold quotes or line breaks. Habit
    // "h1" gives {"id":"h1","type":"habit.toggle"}, with the keys sorted.
    QJsonObject object;
    const auto map = body();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ActionResult> readActionResult(const QByteArray &body)
{
    DecodeError error;
    const auto object = parseJsonObject(body, &error);
    if (!object) return std::nullopt;
    JsonReader reader(*object, QString(), &error);
    ActionResult result;
    result.ok = reader.optionalBool("ok");
    result.queued = reader.optionalBool("queued");
    result.reason = reader.optionalString("reason");
    // One check after the three reads is enough: a key of the wrong type in any of them rejects
    // the whole body.
    if (!reader.ok()) return std::nullopt;
    return result;
}

// Fit only for the body of a 2xx reply, since the fallback reports success. A decoded {"ok":
// false} passes through unchanged, and {} leaves ok unset instead of true.
ActionResult decodeActionResult(const QByteArray &body)
{
    // The server may answer an applied action with anything, even nothing: a 2xx reply
    // that is not a well-formed result still means the action went through.
    return readActionResult(body).value_or(ActionResult{true, std::nullopt, std::nullopt});
}

} // namespace pinnet
