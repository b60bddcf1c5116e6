/*
 * Turns states and results into the wording and colours a person sees, each from its arguments
 * alone. The mark that opens a message doubles as its status: eventsToday writes a check mark,
 * failure a cross, and statusTone reads the first character back to choose a tone. toneColor and
 * secondaryColor take their shade from the palette passed in, so a palette change means asking
 * them again.
 */
#include "settings_texts.h"

#include <QPalette>

namespace pinnet::SettingsTexts {

QString eventsToday(qsizetype count)
{
    return QStringLiteral("\u2713 %1 events today").arg(count);
}

QString failure(const QString &message)
{
    return QStringLiteral("\u2717 ") + message;
}

QString tokenNotStored(bool removing)
{
    const QString what =
        removing ? QStringLiteral("Token not removed") : QStringLiteral("Token not saved");
    return failure(what + QStringLiteral(": the system keyring did not take it (none is running, "
                                         "or it is locked). Start or unlock your keyring, "
                                         "then save again."));
}

QString endpointDescription(const QString &endpointURL)
{
    const QString trimmed = endpointURL.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("the endpoint above") : trimmed;
}

QString footerHtml(const QString &endpointURL)
{
    // Joined with plus, not filled in through arg(), so a "%1" inside the address stays ordinary
    // text.
    return QStringLiteral("The token is stored in your system keyring and sent as the X-Api-Key "
                          "header to ") +
           endpointDescription(endpointURL).toHtmlEscaped() +
           // The command wraps as a whole, so it reads as one thing to type.
           QStringLiteral(". Set the matching secret server-side with <span "
                          "style=\"white-space:nowrap\"><code>firebase functions:secrets:set "
                          "BRIEFING_TOKEN</code>.</span>");
}

std::optional<QString> loginItemHint(LoginItemStatus status,
                                     const std::optional<QString> &loginItemError)
{
    // Comes before the status, so a failure shows even where the status alone would give no hint.
    if (loginItemError) return loginItemError;
    switch (status) {
    case LoginItemStatus::requiresApproval:
        return QStringLiteral("Turned off in your desktop's startup applications settings");
    case LoginItemStatus::notFound:
        return QStringLiteral(
            "Can't find Pinnet where the login entry points \u2014 turn this off and on again");
    // Listed without a default, so a compiler can warn when a new status is left out.
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::enabled:
        break;
    }
    return std::nullopt;
}

Tone statusTone(const QString &status)
{
    // Must stay the same character that eventsToday and kSaved begin with; other text, even empty,
    // counts as a warning.
    return status.startsWith(QChar(0x2713)) ? Tone::success : Tone::warning;
}

namespace {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 for black to 1 for white; exactly 0.5 counts as light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

QColor toneColor(Tone tone, const QPalette &palette)
{
    // Shades chosen for at least 4.5:1 contrast on the usual window greys of each kind.
    if (isDark(palette))
        return tone == Tone::success ? QColor(0x57, 0xc4, 0x6f) : QColor(0xff, 0x9f, 0x43);
    return tone == Tone::success ? QColor(0x1b, 0x73, 0x31) : QColor(0xa8, 0x50, 0x00);
}

QColor secondaryColor(const QPalette &palette)
{
    // Between the text and the window colour, nearer the text: quieter, still readable.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // The weights add up to 1, which keeps each channel in range: white text on black gives 0.68,
    // black on white 0.32.
    const auto mix = [](float a, float b) { return a * 0.68f + b * 0.32f; };
    return QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                            mix(text.blueF(), window.blueF()));
}

} // namespace pinnet::SettingsTexts
