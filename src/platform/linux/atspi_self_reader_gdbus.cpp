// Reads the program's own AT-SPI tree over D-Bus. The accessibility bridge
// inside this process dispatches its requests on the GUI thread's main
// context, so every call here is asynchronous and the context is iterated
// until the reply arrives; a blocking call would wait on itself.
#include <gio/gio.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <utility>

#include "platform/atspi_self_reader.h"

namespace tarnwick::platform {

namespace {

// Applies to one D-Bus call, not to a whole read. A call that times out completes with an error,
// so the wait loop in call() ends even when the peer stays silent.
constexpr int CALL_TIMEOUT_MS = 2000;
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";

// Lives on the stack of call() and is filled in by on_reply(). That is sound only because call()
// does not return before done is set.
struct Reply {
    GVariant* value = nullptr;
    bool done = false;
};

// Runs inside the context iteration of call(). A failed call leaves value null, and done is set
// either way, since otherwise the loop in call() would never end.
void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* reply = static_cast<Reply*>(data);
    GError* error = nullptr;
    reply->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (error != nullptr) g_error_free(error);
    reply->done = true;
}

// The reply of one call, or nullptr on any error. Owned by the caller.
GVariant* call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* reply_type) {
    // GIO checks the reply against reply_type and turns a mismatch into an error, so callers can
    // unpack a non-null reply with the matching format string unchecked. Floating parameters from
    // g_variant_new() are consumed by the call and need no unref.
    Reply reply;
    g_dbus_connection_call(bus, destination, path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, on_reply, &reply);
    while (!reply.done) g_main_context_iteration(nullptr, TRUE);
    return reply.value;
}

// Takes over the reply and releases it, so the result of call() can be passed straight in. A
// failed call gives an empty string, the same as an empty answer.
std::string text_of(GVariant* reply) {
    if (reply == nullptr) return {};
    const gchar* text = nullptr;
    // The & makes text point into the reply instead of at a copy, so the string must be built
    // before the unref below.
    g_variant_get(reply, "(&s)", &text);
    std::string result = text != nullptr ? text : "";
    g_variant_unref(reply);
    return result;
}

using Reference = std::pair<std::string, std::string>;  // bus name, object path

// A failed call gives an empty list, so a node that vanished during the walk looks like one
// without children.
std::vector<Reference> children_of(GDBusConnection* bus, const Reference& node) {
    std::vector<Reference> children;
    GVariant* reply =
        call(bus, node.first.c_str(), node.second.c_str(), ACCESSIBLE, "GetChildren", nullptr, "(a(so))");
    if (reply == nullptr) return children;
    GVariantIter* iter = nullptr;
    // This format allocates the iterator, which has to be freed apart from the reply. The names it
    // yields are borrowed, and emplace_back copies them into strings.
    g_variant_get(reply, "(a(so))", &iter);
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &name, &path)) children.emplace_back(name, path);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return children;
}

// False also when the call fails. The search ends at the first match.
bool has_interface(GDBusConnection* bus, const Reference& node, const char* wanted) {
    GVariant* reply =
        call(bus, node.first.c_str(), node.second.c_str(), ACCESSIBLE, "GetInterfaces", nullptr, "(as)");
    if (reply == nullptr) return false;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* name = nullptr;
    bool found = false;
    while (!found && g_variant_iter_next(iter, "&s", &name)) found = std::string(name) == wanted;
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return found;
}

// The bus name under which this process's bridge serves its objects.
std::optional<std::string> own_application(GDBusConnection* bus, std::chrono::milliseconds limit) {
    // The limit is tested only between passes: even a zero limit gets one full pass, and slow
    // calls can carry a pass beyond the deadline.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const Reference& application : children_of(bus, {"org.a11y.atspi.Registry", ROOT_PATH})) {
            // Applications are told apart by process ID, not by title: the bus daemon is asked
            // which process owns each connection.
            GVariant* reply =
                call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", application.first.c_str()), "(u)");
            // An application may leave the bus between the listing and this question, so a failure
            // skips only that entry.
            if (reply == nullptr) continue;
            guint32 pid = 0;
            g_variant_get(reply, "(u)", &pid);
            g_variant_unref(reply);
            if (pid == static_cast<guint32>(getpid())) return application.first;
        }
        // The bridge registers itself from the main loop; let it.
        for (int i = 0; i < 20 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        // Keeps the retry from spinning. With a limit of 1000 ms there are at most 20 passes.
        g_usleep(50 * 1000);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace

// Gives nullopt when a bus cannot be reached or this process does not appear on it in time. An
// empty vector means the application was found but listed no windows.
std::optional<std::vector<AtspiObject>> read_own_accessibles(std::chrono::milliseconds limit) {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session == nullptr) return std::nullopt;
    const std::string address =
        text_of(call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)"));
    // Only the address was needed from the session bus; the accessibility objects are served on a
    // separate bus.
    g_object_unref(session);
    if (address.empty()) return std::nullopt;
    // Connecting synchronously works here because the other end is the bus daemon, not this
    // process's own bridge. The message bus flag makes GIO do the opening Hello exchange that
    // gives the connection its name.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus == nullptr) return std::nullopt;

    std::optional<std::vector<AtspiObject>> found;
    if (const auto application = own_application(bus, limit)) {
        found.emplace();
        // A queue makes the walk breadth-first: with windows A and B, and A1 inside A, the result
        // is A, B, A1. The application root itself is not listed.
        std::deque<Reference> waiting;
        for (Reference& window : children_of(bus, {*application, ROOT_PATH}))
            waiting.push_back(std::move(window));
        while (!waiting.empty()) {
            const Reference node = std::move(waiting.front());
            waiting.pop_front();
            AtspiObject object;
            object.role = text_of(call(bus, node.first.c_str(), node.second.c_str(), ACCESSIBLE,
                                       "GetRoleName", nullptr, "(s)"));
            // Name is a property, not a method, so its reply is a variant wrapped in a variant.
            // The inner one comes with a reference of its own, hence two unrefs.
            GVariant* name =
                call(bus, node.first.c_str(), node.second.c_str(), "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", ACCESSIBLE, "Name"), "(v)");
            if (name != nullptr) {
                GVariant* inner = nullptr;
                g_variant_get(name, "(v)", &inner);
                if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING))
                    object.name = g_variant_get_string(inner, nullptr);
                g_variant_unref(inner);
                g_variant_unref(name);
            }
            // Asked first so that GetKeyBinding goes only to objects with actions. Index 0 reads
            // the binding of the first action only.
            if (has_interface(bus, node, "org.a11y.atspi.Action")) {
                object.keybinding =
                    text_of(call(bus, node.first.c_str(), node.second.c_str(), "org.a11y.atspi.Action",
                                 "GetKeyBinding", g_variant_new("(i)", 0), "(s)"));
            }
            // The rows of lists are the user's data, not controls.
            const bool holds_rows = object.role == "table" || object.role == "tree table" ||
                                    object.role == "list" || object.role == "combo box";
            // The container itself is still recorded; only what lies below it is left out. An
            // unread role is empty and matches none of the four, so its children are visited.
            if (!holds_rows) {
                for (Reference& child : children_of(bus, node)) waiting.push_back(std::move(child));
            }
            found->push_back(std::move(object));
        }
    }
    g_object_unref(bus);
    return found;
}

// Worded for the nullopt result of read_own_accessibles(). The text is a literal, so the caller
// must not free it.
const char* unread_accessibles_note() {
    return "no AT-SPI accessibility bus is running (or the program is not registered on it). The "
           "accessible names and shortcuts were read from the toolkit's own accessible objects only; "
           "no screen reader can read them now.";
}

}  // namespace tarnwick::platform
