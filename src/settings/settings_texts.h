#pragma once

// What the settings window says and in which colour, as plain functions: the window only lays
// them out.

#include "login_item_service.h"

#include <QColor>
#include <QString>
#include <optional>

class QPalette;

namespace pinnet::SettingsTexts {

inline const QString kSaved = QStringLiteral("\u2713 Saved");

// "✓ 3 events today": the same words for every count.
QString eventsToday(qsizetype count);
// "✗ " and the message.
QString failure(const QString &message);
// The keyring did not take the token (no Secret Service, a locked or refusing collection).
// `removing`: the field was blank, so the stored token was to be removed.
QString tokenNotStored(bool removing);

// The endpoint as the footer names it: trimmed, or "the endpoint above" when blank.
QString endpointDescription(const QString &endpointURL);
// The footer as rich text; the endpoint is the user's text and is escaped.
QString footerHtml(const QString &endpointURL);

// Under the launch-at-login toggle: the last failure, else what the status calls for.
std::optional<QString> loginItemHint(LoginItemStatus status,
                                     const std::optional<QString> &loginItemError);

enum class Tone { success, warning };
// Success exactly when the text begins with "✓".
Tone statusTone(const QString &status);
// Green or orange, in a shade that reads on this palette's window colour (light or dark).
QColor toneColor(Tone tone, const QPalette &palette);
// The secondary text colour of captions on this palette.
QColor secondaryColor(const QPalette &palette);

} // namespace pinnet::SettingsTexts
