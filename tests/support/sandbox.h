#pragma once

// Included by tests that use the session bus, the keyring, the tray watcher or the settings
// folders: they refuse to start outside the sandbox CTest runs them in (scripts/sandbox),
// so running one by hand never touches the developer's own keyring, settings or tray.

#include <cstdio>
#include <cstdlib>

namespace pinnet::test {

namespace {

const bool kInsideSandbox = [] {
    const char *marker = std::getenv("PINNET_SANDBOX");
    if (marker && *marker) return true;
    std::fprintf(stderr,
                 "This test uses a session bus, a keyring and settings folders of its own.\n"
                 "Run it through ctest, or by hand as: scripts/sandbox --keyring --tray -- "
                 "<test program>\n");
    std::exit(2);
}();

} // namespace

} // namespace pinnet::test
