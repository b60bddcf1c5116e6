#include "secret_store.h"

#include <libsecret/secret.h>

namespace pinnet::secret_store {

namespace {

// Matching on attributes only (DONT_MATCH_NAME), so an item put there by secret-tool or
// another client with the same service/account pair is found too.
const SecretSchema *schema()
{
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.pinnet.app.Token";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

} // namespace

std::optional<std::string> lookup(const char *service, const char *account)
{
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                            service, "account", account, nullptr);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    if (!value) return std::nullopt;

    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    std::optional<std::string> result;
    // g_utf8_validate_len rejects embedded NULs as well, which no token carries.
    if (bytes && length > 0 && g_utf8_validate_len(bytes, length, nullptr))
        result.emplace(bytes, length);
    secret_value_unref(value);
    return result;
}

bool clear(const char *service, const char *account)
{
    GError *error = nullptr;
    // FALSE without an error means nothing matched, which is as good as deleted.
    secret_password_clear_sync(schema(), nullptr, &error, "service", service, "account", account,
                               nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return true;
}

bool store(const char *service, const char *account, const std::string &secret, const char *label)
{
    SecretValue *value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError *error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label, value, nullptr, &error, "service", service,
        "account", account, nullptr);
    secret_value_unref(value);
    if (error) {
        g_error_free(error);
        return false;
    }
    return stored;
}

} // namespace pinnet::secret_store
