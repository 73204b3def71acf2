// Writes what it was started with into probe-report.txt in its working
// folder: one argument per line ("arg:" prefix, UTF-8), then "cwd:" and, when
// the last argument is "--handle=N", whether event handle N could be set here.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return 3;
    std::string report;
    for (int i = 1; i < count; ++i) report += "arg:" + utf8(words[i]) + "\n";
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    report += "cwd:" + utf8(folder) + "\n";
    if (count > 1 && std::wstring(words[count - 1]).rfind(L"--handle=", 0) == 0) {
        const auto value = std::stoull(std::wstring(words[count - 1]).substr(9));
        // Signals the starter's event only if the handle really reached us.
        const bool set = SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)));
        report += set ? "handle:set\n" : "handle:absent\n";
    }
    FILE* out = _wfopen(L"probe-report.txt.part", L"wb");
    if (!out) return 2;
    std::fwrite(report.data(), 1, report.size(), out);
    std::fclose(out);
    // Renamed into place, so a reader never sees half a report.
    return MoveFileExW(L"probe-report.txt.part", L"probe-report.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
