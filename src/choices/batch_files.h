#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The recordings of a batch: which chosen files join the list, and the
// messages about the list. Window-free; any thread.
namespace tarnwick {

// Appends to `files` each of `chosen`, in order, whose full path text is not
// yet in the list when letter case is ignored (repeats within `chosen` are
// dropped too). Returns how many were appended. Linear in the sizes of both.
// Case is folded for ASCII letters only, which covers the usual differences
// in typed and listed names; other letters compare exactly.
std::size_t add_batch_files(std::vector<std::filesystem::path>& files,
                            const std::vector<std::filesystem::path>& chosen);

// The files of `files` that are no longer regular files on disk, in order.
std::vector<std::filesystem::path> missing_batch_files(const std::vector<std::filesystem::path>& files);

// Removes the entries at `rows` (any order, repeats and out-of-range rows
// ignored); returns how many were removed.
std::size_t remove_batch_files(std::vector<std::filesystem::path>& files, const std::vector<long>& rows);

// "3 files are ready for batch processing." with the list's size.
std::string batch_ready_message(std::size_t count);
// "Removed 2 batch files. 1 remains."
std::string batch_removed_message(std::size_t removed, std::size_t remaining);
// "3 batch files, each as a separate production": what the upload
// confirmation names.
std::string batch_upload_description(std::size_t count);
// "Remove or replace missing batch files: a.wav, b.wav." with the file names.
std::string missing_batch_files_message(const std::vector<std::filesystem::path>& missing);

}  // namespace tarnwick
