#include "bar_format.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pinnet::bar {

BarState stoppedState()
{
    return BarState{QString(), QStringLiteral("Pinnet is not running"), QStringLiteral("stopped"),
                    QString()};
}

BarState withProperties(BarState base, const QVariantMap &properties)
{
    const auto take = [&properties](const char *key, QString &field) {
        const auto it = properties.constFind(QString::fromLatin1(key));
        if (it != properties.constEnd() && it->typeId() == QMetaType::QString)
            field = it->toString();
    };
    take("Text", base.text);
    take("ToolTip", base.toolTip);
    take("Mode", base.mode);
    take("IconName", base.iconName);
    return base;
}

std::optional<Format> formatFromName(const QString &name)
{
    if (name == QLatin1String("json")) return Format::json;
    if (name == QLatin1String("plain")) return Format::plain;
    return std::nullopt;
}

QByteArray line(const BarState &state, Format format)
{
    return format == Format::json ? jsonLine(state) : plainLine(state);
}

QByteArray jsonLine(const BarState &state)
{
    const QJsonObject object{{QStringLiteral("text"), state.text},
                             {QStringLiteral("tooltip"), state.toolTip},
                             {QStringLiteral("class"), state.mode},
                             {QStringLiteral("alt"), state.iconName}};
    // Compact JSON escapes line breaks inside strings: one object is always one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray plainLine(const BarState &state)
{
    QString text;
    text.reserve(state.text.size());
    for (const QChar c : state.text) {
        const char16_t u = c.unicode();
        const bool breaksLine = u == 0x2028 || u == 0x2029 || u == 0x85;
        text.append(c.category() == QChar::Other_Control || breaksLine ? QChar(u' ') : c);
    }
    // A zero-width space between the two keeps the text as it reads.
    text.replace(QStringLiteral("%{"), QStringLiteral("%\u200B{"));
    // i3blocks takes an empty line for no update and would keep showing the last label.
    if (text.isEmpty()) text = QStringLiteral(" ");
    return text.toUtf8() + '\n';
}

} // namespace pinnet::bar
