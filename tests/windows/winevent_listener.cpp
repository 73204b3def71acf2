// A stand-in for a screen reader's event intake, in a process of its own:
// hooks EVENT_OBJECT_LIVEREGIONCHANGED out of context and, for each event,
// writes one line to the file named by its first argument:
//   {accepted}\t{name}\t{foreground title}
// where accepted is 1 when the event's window is the foreground window or
// inside it (NVDA accepts nothing else) and name is the source's MSAA name,
// read at once as a screen reader does. Writes the file named by its second
// argument once the hook is in place; ends after a minute or when killed.
#include <windows.h>
// The other Windows headers need windows.h before them.

#include <objbase.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

FILE* g_output = nullptr;

std::string utf8(const wchar_t* text, int length = -1) {
    if (text == nullptr) return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    if (length == -1 && !bytes.empty()) bytes.pop_back();
    return bytes;
}

std::string name_of(HWND window, LONG object, LONG child) {
    IAccessible* accessible = nullptr;
    VARIANT which;
    VariantInit(&which);
    if (FAILED(AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &accessible, &which)) ||
        accessible == nullptr)
        return "<no object>";
    BSTR name = nullptr;
    std::string text = SUCCEEDED(accessible->get_accName(which, &name)) ? utf8(name) : "<no name>";
    SysFreeString(name);
    accessible->Release();
    return text;
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    HWND foreground = GetForegroundWindow();
    const bool accepted = window != nullptr && (window == foreground || IsChild(foreground, window));
    wchar_t title[256] = L"";
    if (foreground) GetWindowTextW(foreground, title, 256);
    const std::string line =
        std::string(accepted ? "1" : "0") + "\t" + name_of(window, object, child) + "\t" + utf8(title) + "\n";
    std::fputs(line.c_str(), g_output);
    std::fflush(g_output);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    CoInitialize(nullptr);
    g_output = _wfopen(argv[1], L"wb");
    if (g_output == nullptr) return 3;
    HWINEVENTHOOK hook = SetWinEventHook(0x8019 /* EVENT_OBJECT_LIVEREGIONCHANGED */, 0x8019, nullptr,
                                         on_event, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (hook == nullptr) return 4;
    if (FILE* ready = _wfopen(argv[2], L"wb")) std::fclose(ready);
    SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    UnhookWinEvent(hook);
    std::fclose(g_output);
    return 0;
}
