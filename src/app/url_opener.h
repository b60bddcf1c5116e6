#pragma once

#include <QUrl>
#include <functional>

namespace pinnet {

// Hands a URL to the desktop's default handler (the browser, a meeting app). The shell
// passes the real one (xdg-open through QDesktopServices); tests record the calls. Callers
// pass only what webLink() accepted.
using UrlOpener = std::function<void(const QUrl &)>;

} // namespace pinnet
