#pragma once

// Windows command lines: a program and its arguments joined so that the
// C runtime and CommandLineToArgvW give back exactly those arguments.

#include <string>
#include <vector>

namespace tarnwick::platform::windows_impl {

// One argument, quoted and escaped only where needed (spaces, tabs, quotes,
// an empty argument); backslashes are doubled only before a quote.
std::wstring quote_argument(const std::wstring& argument);

// The program (always quoted; a path holds no quotation mark) followed by
// each argument, separated by single spaces.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace tarnwick::platform::windows_impl
