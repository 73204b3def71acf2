// Folder creation and whole-file replacement on Windows. A folder below the
// user's profile inherits the profile's access list, which admits only the
// user, the system and administrators: the Windows form of "private".

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <algorithm>
#include <atomic>

#include "platform/file_replace.h"
#include "platform/windows/win32_text.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Throws a FileError that carries the Windows code. The code must be read before any other system
// call can change it.
[[noreturn]] void fail(DWORD error, const std::string& action) {
    throw FileError(std::error_code(static_cast<int>(error), platform::windows_impl::windows_category()),
                    action);
}

// Atomic, so that threads writing at the same time draw different numbers for their copies.
std::atomic<unsigned> temp_counter{0};

}  // namespace

// The copies are "{file}.{process id}-{counter}.tmp".
bool is_replacement_copy(const fs::path& file, const fs::path& candidate) {
    const std::wstring name = candidate.filename().wstring();
    const std::wstring prefix = file.filename().wstring() + L".";
    const std::wstring suffix = L".tmp";
    // The name must be longer than prefix and suffix together, so they cannot overlap. For the
    // file "a.json", the candidate "a.json.4120-7.tmp" has 17 characters; less 7 for "a.json." and
    // 4 for ".tmp", the middle is "4120-7".
    if (candidate.parent_path() != file.parent_path() || name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::wstring middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto dash = middle.find(L'-');
    auto digits = [](const std::wstring& part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    };
    // An empty side ("-7") or a second dash ("1-2-3") fails the digit test.
    return dash != std::wstring::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

void create_private_folders(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return;
    const fs::path parent = folder.parent_path();
    // Parents are created first, because CreateDirectoryW makes one level only. The parent of a
    // root is the root itself, which ends the recursion.
    if (!parent.empty() && parent != folder) create_private_folders(parent);
    // Another process may create the folder after the check above; that counts as success.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail(GetLastError(), "Could not create the folder " + folder.string());
    // A plain file of this name also gives ERROR_ALREADY_EXISTS, so the result is checked to be a
    // folder.
    if (!fs::is_directory(folder, error))
        fail(ERROR_DIRECTORY, "Could not create the folder " + folder.string());
}

// Writes a complete copy beside the target, flushes it and only then puts it in place, so a failed
// write leaves the old content alone. The copy shares the target's folder, so the final step is a
// rename within one volume.
void replace_file_content(const fs::path& file, std::string_view content, bool keep_mode) {
    const std::string action = "Could not write " + file.string();
    HANDLE temp = INVALID_HANDLE_VALUE;
    fs::path temp_name;
    // CREATE_NEW refuses a name already taken, such as a leftover copy; the next number is then
    // tried. Any other error ends the attempts at once.
    for (int attempt = 0; attempt < 100 && temp == INVALID_HANDLE_VALUE; ++attempt) {
        temp_name = file;
        temp_name +=
            L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++temp_counter) + L".tmp";
        temp = CreateFileW(temp_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (temp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) fail(GetLastError(), action);
    }
    if (temp == INVALID_HANDLE_VALUE) fail(ERROR_FILE_EXISTS, action);
    // The copy was opened without sharing, so it must be closed before it can be deleted.
    auto give_up = [&](DWORD error) {
        CloseHandle(temp);
        DeleteFileW(temp_name.c_str());
        fail(error, action);
    };
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
        if (!WriteFile(temp, data, chunk, &written, nullptr)) give_up(GetLastError());
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(temp)) give_up(GetLastError());
    CloseHandle(temp);
    std::error_code error;
    // ReplaceFileW keeps the old file's access list and attributes.
    const bool replaced = keep_mode && fs::exists(file, error)
                              ? ReplaceFileW(file.c_str(), temp_name.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temp_name.c_str(), file.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        // Saved first, since DeleteFileW may overwrite the last error.
        const DWORD failure = GetLastError();
        DeleteFileW(temp_name.c_str());
        fail(failure, action);
    }
}

}  // namespace tarnwick
