// The ways besides a screen reader's own API by which a message reaches NVDA,
// JAWS or Narrator. What the screen readers do with them (NVDA's public
// source, Microsoft's documentation):
// - NVDA accepts a WinEvent only from the foreground window or a window
//   inside it, keeps one event per object per cycle, and reads the object's
//   name when it gets to the event: the live-region event comes from an
//   announcer inside whichever of our windows is in front, one message at a
//   time.
// - Narrator follows a live-region event only where LiveSetting is set
//   (Direct Annotation); Wine answers E_NOTIMPL, which changes nothing else.
// - A UI Automation notification is spoken by NVDA while the focus is in our
//   process and by Narrator. It must come from a provider of our own, and a
//   window that answers WM_GETOBJECT for UI Automation loses its MSAA events
//   in NVDA, so the provider lives on a child window of its own.
// - The UI Automation functions are loaded at run time: UiaRaiseNotificationEvent
//   exists from Windows 10 1709 on and not in Wine 8.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>
#include <shellapi.h>
#include <uiautomationcore.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "platform/windows/screen_reader_paths.h"

#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif

namespace tarnwick::platform::windows_impl {
namespace {

// UI Automation's values, which mingw's headers do not all carry.
constexpr long UIA_ROOT_OBJECT_ID = -25;
constexpr PROPERTYID UIA_CONTROL_TYPE_PROPERTY = 30003;
constexpr long UIA_TEXT_CONTROL_TYPE = 50020;
constexpr int NOTIFICATION_KIND_ACTION_COMPLETED = 2;
constexpr int NOTIFICATION_KIND_ACTION_ABORTED = 3;
constexpr int NOTIFICATION_KIND_OTHER = 4;
constexpr int NOTIFICATION_PROCESSING_IMPORTANT_ALL = 0;
constexpr int NOTIFICATION_PROCESSING_MOST_RECENT = 3;
// LiveSetting_Property_GUID and its values Polite and Assertive.
constexpr GUID LIVE_SETTING_PROPERTY = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long LIVE_SETTING_POLITE = 1;
constexpr long LIVE_SETTING_ASSERTIVE = 2;

// A screen reader reads the announcer's text when it gets to the event; the
// next message waits this long so that it does not overwrite the one before.
constexpr UINT LIVE_REGION_GAP_MS = 400;

using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using DisconnectProvider = HRESULT(WINAPI*)(IRawElementProviderSimple*);

struct UiaApi {
    RaiseNotificationEvent raise_notification = nullptr;
    HostProviderFromHwnd host_provider = nullptr;
    ReturnRawElementProvider return_provider = nullptr;
    DisconnectProvider disconnect = nullptr;

    bool usable() const { return raise_notification && host_provider && return_provider; }
};

template <typename Function>
Function symbol(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const UiaApi& uia_api() {
    static const UiaApi api = [] {
        UiaApi found;
        // From the system folder only; the module stays loaded for the process.
        HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) return found;
        found.raise_notification = symbol<RaiseNotificationEvent>(module, "UiaRaiseNotificationEvent");
        found.host_provider = symbol<HostProviderFromHwnd>(module, "UiaHostProviderFromHwnd");
        found.return_provider = symbol<ReturnRawElementProvider>(module, "UiaReturnRawElementProvider");
        found.disconnect = symbol<DisconnectProvider>(module, "UiaDisconnectProvider");
        return found;
    }();
    return api;
}

// The smallest provider that can raise events: a text element hosted by its
// window, with no patterns and no name of its own.
class NotificationProvider final : public IRawElementProviderSimple {
public:
    explicit NotificationProvider(HWND window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IRawElementProviderSimple)) {
            *out = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (options == nullptr) return E_POINTER;
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** provider) override {
        if (provider == nullptr) return E_POINTER;
        *provider = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
        if (value == nullptr) return E_POINTER;
        VariantInit(value);
        if (property == UIA_CONTROL_TYPE_PROPERTY) {
            value->vt = VT_I4;
            value->lVal = UIA_TEXT_CONTROL_TYPE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (host == nullptr) return E_POINTER;
        *host = nullptr;
        if (window_ == nullptr || !uia_api().host_provider) return E_FAIL;
        return uia_api().host_provider(window_, host);
    }

    void detach() { window_ = nullptr; }

private:
    ~NotificationProvider() = default;

    LONG references_ = 1;
    HWND window_;
};

constexpr const wchar_t* NOTIFIER_CLASS = L"TarnwickUiaNotifier";

LRESULT CALLBACK notifier_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* provider = reinterpret_cast<NotificationProvider*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_GETOBJECT && static_cast<long>(lparam) == UIA_ROOT_OBJECT_ID && provider != nullptr) {
        return uia_api().return_provider(window, wparam, lparam, provider);
    }
    if (message == WM_NCDESTROY && provider != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        provider->detach();
        if (uia_api().disconnect) uia_api().disconnect(provider);
        provider->Release();
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_notifier_class() {
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = notifier_procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = NOTIFIER_CLASS;
        return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// The zero-size child of `top_level` that carries our provider, made on first use.
NotificationProvider* notifier_of(HWND top_level) {
    HWND window = FindWindowExW(top_level, nullptr, NOTIFIER_CLASS, nullptr);
    if (window == nullptr) {
        if (!register_notifier_class()) return nullptr;
        window = CreateWindowExW(0, NOTIFIER_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, top_level,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) return nullptr;
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(new NotificationProvider(window)));
    }
    return reinterpret_cast<NotificationProvider*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

BOOL CALLBACK first_shown_window(HWND window, LPARAM found) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (thread != GetCurrentThreadId() || !IsWindowVisible(window) ||
        (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The announcers made so far: (top-level window, assertive) to the static text.
std::map<std::pair<HWND, bool>, HWND>& announcers() {
    static std::map<std::pair<HWND, bool>, HWND> made;
    return made;
}

void set_live_setting(HWND announcer, bool assertive) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))) ||
        services == nullptr)
        return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = assertive ? LIVE_SETTING_ASSERTIVE : LIVE_SETTING_POLITE;
    // Wine answers E_NOTIMPL: the event is raised all the same.
    services->SetHwndProp(announcer, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, LIVE_SETTING_PROPERTY,
                          value);
    services->Release();
}

HWND announcer_of(HWND top_level, bool assertive) {
    auto& made = announcers();
    const auto key = std::make_pair(top_level, assertive);
    if (const auto found = made.find(key); found != made.end()) {
        if (IsWindow(found->second) && GetParent(found->second) == top_level) return found->second;
        made.erase(found);
    }
    // Handles of destroyed windows can be reused: forget every stale entry.
    for (auto entry = made.begin(); entry != made.end();) {
        entry = IsWindow(entry->second) ? std::next(entry) : made.erase(entry);
    }
    HWND announcer = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                                     0, 0, top_level, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (announcer == nullptr) return nullptr;
    SetWindowPos(announcer, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    set_live_setting(announcer, assertive);
    made[key] = announcer;
    return announcer;
}

struct PendingMessage {
    std::wstring text;
    AnnouncementKind kind;
    std::function<bool()> still_current;
};

struct LiveRegionQueue {
    std::deque<PendingMessage> waiting;
    UINT_PTR timer = 0;
};

LiveRegionQueue& live_queue() {
    static LiveRegionQueue queue;
    return queue;
}

void CALLBACK on_live_region_timer(HWND, UINT, UINT_PTR id, DWORD);

void schedule_live_region(UINT delay) {
    LiveRegionQueue& queue = live_queue();
    if (queue.timer == 0) queue.timer = SetTimer(nullptr, 0, delay, on_live_region_timer);
}

bool still_current(const PendingMessage& message) {
    if (!message.still_current) return true;
    try {
        return message.still_current();
    } catch (...) {
        return false;
    }
}

// Presents the next waiting message that is still current; true when one was.
bool present_next_message() {
    LiveRegionQueue& queue = live_queue();
    while (!queue.waiting.empty()) {
        PendingMessage message = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        if (!still_current(message)) continue;
        HWND top_level = announcing_window();
        if (top_level == nullptr) continue;
        HWND announcer = announcer_of(top_level, message.kind == AnnouncementKind::failure);
        if (announcer == nullptr) continue;
        SetWindowTextW(announcer, message.text.c_str());
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, announcer, OBJID_CLIENT, CHILDID_SELF);
        return true;
    }
    return false;
}

void CALLBACK on_live_region_timer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    LiveRegionQueue& queue = live_queue();
    if (queue.timer == id) queue.timer = 0;
    try {
        // After a message the next one waits its gap, even when none is waiting yet.
        if (present_next_message()) schedule_live_region(LIVE_REGION_GAP_MS);
    } catch (...) {
        // Out of memory while presenting: the message is lost, never the program.
    }
}

HICON program_icon() {
    HMODULE module = GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    EnumResourceNamesW(
        module, MAKEINTRESOURCEW(14),  // RT_GROUP_ICON
        [](HMODULE from, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            *reinterpret_cast<HICON*>(found) = LoadIconW(from, name);
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&icon));
    return icon != nullptr ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
}

struct BalloonIcon {
    HWND owner = nullptr;
    bool added = false;

    NOTIFYICONDATAW data() const {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = owner;
        icon.uID = 1;
        return icon;
    }
};

BalloonIcon& balloon_icon() {
    static BalloonIcon icon;
    return icon;
}

void remove_balloon_icon() {
    BalloonIcon& icon = balloon_icon();
    if (!icon.added) return;
    NOTIFYICONDATAW data = icon.data();
    Shell_NotifyIconW(NIM_DELETE, &data);
    icon.added = false;
}

}  // namespace

WindowHandle program_foreground_window() noexcept {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    if (process != GetCurrentProcessId()) return nullptr;
    HWND root = GetAncestor(foreground, GA_ROOT);
    return root != nullptr ? root : foreground;
}

WindowHandle announcing_window() noexcept {
    if (HWND foreground = program_foreground_window()) return foreground;
    HWND found = nullptr;
    // Top to bottom: the first is the one in front.
    EnumWindows(first_shown_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool uia_notifications_available() noexcept {
    return uia_api().usable();
}

bool raise_uia_notification(WindowHandle top_level, const std::wstring& text,
                            AnnouncementKind kind) noexcept {
    if (top_level == nullptr || text.empty() || !uia_notifications_available()) return false;
    NotificationProvider* provider = notifier_of(top_level);
    if (provider == nullptr) return false;
    const bool progress = kind == AnnouncementKind::progress;
    const int notification_kind = progress                            ? NOTIFICATION_KIND_OTHER
                                  : kind == AnnouncementKind::failure ? NOTIFICATION_KIND_ACTION_ABORTED
                                                                      : NOTIFICATION_KIND_ACTION_COMPLETED;
    BSTR display = SysAllocString(text.c_str());
    // A later progress message replaces an earlier one of the same activity.
    BSTR activity = SysAllocString(progress ? L"Tarnwick.Progress" : L"Tarnwick.Status");
    HRESULT result = E_OUTOFMEMORY;
    if (display != nullptr && activity != nullptr) {
        result = uia_api().raise_notification(
            provider, notification_kind,
            progress ? NOTIFICATION_PROCESSING_MOST_RECENT : NOTIFICATION_PROCESSING_IMPORTANT_ALL, display,
            activity);
    }
    SysFreeString(display);
    SysFreeString(activity);
    return SUCCEEDED(result);
}

bool queue_live_region(const std::wstring& text, AnnouncementKind kind,
                       std::function<bool()> still_current) noexcept {
    if (text.empty() || announcing_window() == nullptr) return false;
    try {
        LiveRegionQueue& queue = live_queue();
        if (kind == AnnouncementKind::progress) {
            std::erase_if(queue.waiting, [](const PendingMessage& waiting) {
                return waiting.kind == AnnouncementKind::progress;
            });
        }
        queue.waiting.push_back(PendingMessage{text, kind, std::move(still_current)});
        schedule_live_region(USER_TIMER_MINIMUM);
        return true;
    } catch (...) {
        return false;
    }
}

WindowHandle live_region_announcer(WindowHandle top_level) noexcept {
    try {
        return top_level != nullptr ? announcer_of(top_level, false) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool show_balloon_notice(const std::wstring& text) noexcept {
    if (text.empty() || program_foreground_window() != nullptr) return false;
    BalloonIcon& icon = balloon_icon();
    if (icon.owner == nullptr) {
        icon.owner = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        if (icon.owner == nullptr) return false;
    }
    if (!icon.added) {
        NOTIFYICONDATAW data = icon.data();
        data.uFlags = NIF_ICON | NIF_TIP;
        data.hIcon = program_icon();
        wcsncpy(data.szTip, L"Tarnwick", ARRAYSIZE(data.szTip) - 1);
        if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
        icon.added = true;
        std::atexit(remove_balloon_icon);
    }
    NOTIFYICONDATAW data = icon.data();
    data.uFlags = NIF_INFO;
    wcsncpy(data.szInfo, text.c_str(), ARRAYSIZE(data.szInfo) - 1);
    wcsncpy(data.szInfoTitle, L"Tarnwick", ARRAYSIZE(data.szInfoTitle) - 1);
    data.dwInfoFlags = NIIF_INFO;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace tarnwick::platform::windows_impl
