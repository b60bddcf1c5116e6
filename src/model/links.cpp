/*
 * Reduces link text to an http or https URL with a host, or none, testing the strict parse before
 * the scheme.
 */
#include "links.h"

namespace pinnet {

std::optional<QUrl> webLink(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // QUrl lower-cases the scheme.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace pinnet
