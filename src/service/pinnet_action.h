#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace pinnet {

// A write action posted to the server's action URL.
class PinnetAction
{
public:
    enum class Kind { habitToggle, choreDone, capture, spendingRefresh };

    static PinnetAction habitToggle(QString habitId);
    static PinnetAction choreDone(QString choreId);
    static PinnetAction capture(QString text);
    static PinnetAction spendingRefresh();

    Kind kind() const { return m_kind; }
    QString payload() const { return m_payload; }
    // The JSON request body as a text-to-text map, e.g. {"type": "habit.toggle", "id": "h1"}.
    QMap<QString, QString> body() const;
    QByteArray jsonBody() const; // compact JSON object

private:
    PinnetAction(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
};

// The server's reply to an action; every key optional.
struct ActionResult
{
    std::optional<bool> ok;
    std::optional<bool> queued;
    std::optional<QString> reason;

    bool operator==(const ActionResult &) const = default;
};

// Strict decode: nothing when the body is not a result (not JSON, not an object, a key of the
// wrong type).
std::optional<ActionResult> readActionResult(const QByteArray &body);
// What the program acts on: a body that does not decode as an ActionResult counts as
// {"ok": true}.
ActionResult decodeActionResult(const QByteArray &body);

} // namespace pinnet
