/*
 * Finds out whether a screen reader is in use. It first looks through the process folder for an
 * orca process of the current user, and only without one asks the accessibility status over D-Bus.
 * No answer there counts as no screen reader.
 */
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

#include "platform/screen_reader_detection.h"

namespace tarnwick::platform {

namespace {

constexpr auto DBUS_WAIT = std::chrono::milliseconds(250);

// The empty case needs its own test, because find_first_not_of finds nothing in an empty text
// either.
bool is_number(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Returns no value when there is no session bus, no reply in time or a reply that is not a
// boolean, so callers can tell "unknown" from "off".
std::optional<bool> atspi_screen_reader_enabled(std::chrono::milliseconds timeout) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // NO_AUTO_START: asking must not launch the accessibility bus.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(timeout.count()), nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<bool> enabled;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        enabled = g_variant_get_boolean(value) != FALSE;
    }
    // Unpacking "(v)" gave value a reference of its own, so it is released as well as the reply.
    if (value != nullptr) g_variant_unref(value);
    g_variant_unref(reply);
    return enabled;
}

bool orca_process_running(uid_t uid, const std::filesystem::path& proc_root) {
    std::error_code error;
    std::filesystem::directory_iterator entries(proc_root, error);
    if (error) return false;
    for (const auto& entry : entries) {
        const std::string pid = entry.path().filename().string();
        // Processes appear as folders named by their number, such as 1234; other entries, such as
        // self, are skipped.
        if (!is_number(pid)) continue;
        struct stat info {};
        // A process may end between the listing and this call, so a failed stat only skips it. The
        // owner test keeps another user's Orca from counting.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != uid) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string process_name;
        // Orca names its process "orca" itself, whatever interpreter runs it.
        if (std::getline(comm, process_name) && process_name == "orca") return true;
    }
    return false;
}

bool screen_reader_running() {
    // The process scan needs no other program, so it goes first.
    if (orca_process_running(::getuid())) return true;
    return atspi_screen_reader_enabled(DBUS_WAIT).value_or(false);
}

}  // namespace tarnwick::platform
