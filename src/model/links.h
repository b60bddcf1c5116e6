#pragma once

// Links that come from the server (a meeting's link, the dashboard) are handed to the
// desktop's URL opener, which would as happily run a file: or a custom-scheme handler: only
// web addresses go through.

#include <QString>
#include <QUrl>
#include <optional>

namespace pinnet {

// The text as a URL when it parses strictly as an http or https address with a host; none
// for anything else (empty, malformed, javascript:, file:, …). The text is not trimmed.
std::optional<QUrl> webLink(const QString &text);

} // namespace pinnet
