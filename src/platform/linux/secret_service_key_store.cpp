#include "platform/linux/secret_service_key_store.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <string>

namespace tarnwick::platform::linux_impl {
namespace {

constexpr const char* PURPOSE_ATTRIBUTE = "purpose";
constexpr const char* PURPOSE_VALUE = "api-key-protection";
constexpr const char* ITEM_LABEL = "Tarnwick API key protection";

// After the time-out has cancelled a call, libsecret normally completes it at
// once with a "cancelled" error; this bounds the wait should it not.
constexpr guint CANCEL_GRACE_MS = 1000;

const SecretSchema* master_key_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.tarnwick.Tarnwick.MasterKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = PURPOSE_ATTRIBUTE;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Shared between the waiting caller and the completion callback. Heap-allocated
// so that a call abandoned after the grace period cannot write to a dead frame:
// it is then leaked on purpose (its context is never iterated again).
struct PendingCall {
    bool done = false;
    GAsyncResult* result = nullptr;
};

void on_call_done(GObject*, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PendingCall*>(data);
    call->result = G_ASYNC_RESULT(g_object_ref(result));
    call->done = true;
}

gboolean on_time_out(gpointer data) {
    g_cancellable_cancel(G_CANCELLABLE(data));
    return G_SOURCE_REMOVE;
}

gboolean on_grace_over(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// libsecret's shared service object is kept for the life of the process
// (secret_service_disconnect is not called): making a new one for each call
// leaks a little memory inside GIO every time.
//
// Starts one asynchronous libsecret call on a private main context and runs
// that context until the call completes or the time-out (plus grace) is over.
// Returns the result to finish the call with (owned by the caller), or null.
template <typename Start>
GAsyncResult* run_with_timeout(std::chrono::milliseconds timeout, Start start) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);

    GCancellable* cancellable = g_cancellable_new();
    GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
    g_source_set_callback(timer, on_time_out, cancellable, nullptr);
    g_source_attach(timer, context);

    bool grace_over = false;
    GSource* grace = g_timeout_source_new(static_cast<guint>(timeout.count()) + CANCEL_GRACE_MS);
    g_source_set_callback(grace, on_grace_over, &grace_over, nullptr);
    g_source_attach(grace, context);

    auto* call = new PendingCall;
    start(cancellable, on_call_done, call);
    while (!call->done && !grace_over) g_main_context_iteration(context, TRUE);

    g_source_destroy(timer);
    g_source_unref(timer);
    g_source_destroy(grace);
    g_source_unref(grace);
    g_main_context_pop_thread_default(context);

    GAsyncResult* result = nullptr;
    if (call->done) {
        result = call->result;
        delete call;
    }
    g_object_unref(cancellable);
    g_main_context_unref(context);
    return result;
}

std::string to_hex(const MasterKey& key) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(key.size() * 2);
    for (unsigned char byte : key) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0f];
    }
    return text;
}

std::optional<MasterKey> from_hex(const char* text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    MasterKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        if (!text[2 * i] || !text[2 * i + 1]) return std::nullopt;
        int high = digit(text[2 * i]);
        int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (text[2 * key.size()] != '\0') return std::nullopt;
    return key;
}

// One D-Bus method call to the Secret Service behind `proxy`, bounded by the
// time-out. Returns the reply (owned by the caller) or null. Takes `parameters`.
GVariant* call_dbus_with_timeout(std::chrono::milliseconds timeout, GDBusProxy* proxy,
                                 const char* object_path, const char* interface, const char* method,
                                 GVariant* parameters, const char* reply_type) {
    GAsyncResult* result =
        run_with_timeout(timeout, [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                   object_path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable, done, data);
        });
    if (!result) return nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(g_dbus_proxy_get_connection(proxy), result, &error);
    g_object_unref(result);
    if (error) g_error_free(error);
    return reply;
}

}  // namespace

SecretServiceLookup SecretServiceKeyStore::lookup() const {
    GAsyncResult* result =
        run_with_timeout(timeout_, [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_password_lookup(master_key_schema(), cancellable, done, data, PURPOSE_ATTRIBUTE,
                                   PURPOSE_VALUE, nullptr);
        });
    if (!result) return {};

    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &error);
    g_object_unref(result);
    if (error) {
        g_error_free(error);
        return {};
    }
    SecretServiceLookup lookup{.answered = true, .key = std::nullopt};
    if (secret) {
        lookup.key = from_hex(secret);
        secret_password_free(secret);
    }
    return lookup;
}

bool SecretServiceKeyStore::default_collection_unlocked() const {
    auto call_dbus = [this](auto... arguments) { return call_dbus_with_timeout(timeout_, arguments...); };
    GAsyncResult* result =
        run_with_timeout(timeout_, [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_service_get(SECRET_SERVICE_NONE, cancellable, done, data);
        });
    if (!result) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_finish(result, &error);
    g_object_unref(result);
    if (error) g_error_free(error);
    if (!service) return false;

    // Asked over D-Bus directly: a libsecret collection object would do the
    // same but leaks a little memory in GIO every time it is made.
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    GVariant* reply = call_dbus(proxy, g_dbus_proxy_get_object_path(proxy), "org.freedesktop.Secret.Service",
                                "ReadAlias", g_variant_new("(s)", SECRET_COLLECTION_DEFAULT), "(o)");
    std::string collection_path;
    if (reply) {
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        collection_path = path;
        g_variant_unref(reply);
        // "/" means that no collection has the alias.
        if (collection_path != "/") {
            reply = call_dbus(proxy, collection_path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)");
        } else {
            reply = nullptr;
        }
    }
    g_object_unref(service);
    if (!reply) return false;

    GVariant* locked = nullptr;
    g_variant_get(reply, "(v)", &locked);
    bool unlocked = g_variant_is_of_type(locked, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(locked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return unlocked;
}

bool SecretServiceKeyStore::store(const MasterKey& key) const {
    if (!default_collection_unlocked()) return false;
    std::string secret = to_hex(key);
    GAsyncResult* result = run_with_timeout(
        timeout_, [&secret](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_password_store(master_key_schema(), SECRET_COLLECTION_DEFAULT, ITEM_LABEL, secret.c_str(),
                                  cancellable, done, data, PURPOSE_ATTRIBUTE, PURPOSE_VALUE, nullptr);
        });
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!result) return false;

    GError* error = nullptr;
    gboolean stored = secret_password_store_finish(result, &error);
    g_object_unref(result);
    if (error) g_error_free(error);
    return stored && !error;
}

}  // namespace tarnwick::platform::linux_impl
