#include <windows.h>
// The other Windows headers need windows.h before them.

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/windows/command_line.h"

namespace tarnwick::platform::windows_impl {
namespace {

// What Windows' own parser makes of a command line.
std::vector<std::wstring> parsed(const std::wstring& line) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> result(words, words + count);
    LocalFree(words);
    return result;
}

TEST(CommandLine, EveryArgumentComesBackUnchanged) {
    const std::vector<std::wstring> arguments = {
        L"/SILENT",
        L"",
        L"two words",
        L"/DIR=C:\\Program Files\\Tarnwick\\",  // a trailing backslash before the closing quote
        L"C:\\plain\\path\\",                   // no quoting needed: backslashes stay single
        L"say \"hi\"",
        L"back\\\"slash",
        L"tab\there",
        L"\\\\server\\share with space",
        L"\x00e9t\x00e9 caf\x00e9",
        L"\"",
        L"\\",
    };
    const std::wstring program = L"C:\\Users\\A User\\AppData\\Local\\Temp\\TarnwickSetup-2.7.0.exe";
    const std::vector<std::wstring> words = parsed(command_line(program, arguments));
    ASSERT_EQ(words.size(), arguments.size() + 1);
    EXPECT_EQ(words[0], program);
    for (size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(words[i + 1], arguments[i]) << "argument " << i;
}

TEST(CommandLine, QuotesOnlyWhereNeeded) {
    EXPECT_EQ(quote_argument(L"/SP-"), L"/SP-");
    EXPECT_EQ(quote_argument(L"C:\\a\\"), L"C:\\a\\");
    EXPECT_EQ(quote_argument(L""), L"\"\"");
    EXPECT_EQ(quote_argument(L"a b\\"), L"\"a b\\\\\"");
}

}  // namespace
}  // namespace tarnwick::platform::windows_impl
