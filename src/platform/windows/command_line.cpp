#include "platform/windows/command_line.h"

namespace tarnwick::platform::windows_impl {

std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only when a quotation mark follows.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quotation mark follows: double the trailing backslashes.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    // The program name is parsed without escapes: quotes only group it.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) line += L" " + quote_argument(argument);
    return line;
}

}  // namespace tarnwick::platform::windows_impl
