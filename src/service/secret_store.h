#pragma once

// A thin, blocking wrapper over libsecret. It includes no Qt header on purpose: glib's
// headers use the word "signals", which Qt defines as a macro. Call it from a worker
// thread only; a locked keyring may keep a call waiting for the user.

#include <optional>
#include <string>

namespace pinnet::secret_store {

// The value of the item with these two attributes, whatever schema stored it; none when
// there is no such item, its bytes are empty or not UTF-8, or the Secret Service fails.
std::optional<std::string> lookup(const char *service, const char *account);

// Removes every item with these two attributes. True when items went or there were none.
bool clear(const char *service, const char *account);

// Adds an item with these attributes to the default collection. True when it was stored.
bool store(const char *service, const char *account, const std::string &secret, const char *label);

} // namespace pinnet::secret_store
