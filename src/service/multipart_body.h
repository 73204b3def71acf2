#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {

// One file field of a multipart form.
struct FormField {
    std::string field_name;
    std::string file_name;       // as sent in the Content-Disposition header
    std::filesystem::path path;  // opened for reading when the body is built
};

// A recording that shrank, changed or vanished while its upload was under
// way: what the service would get is not the file the user chose.
class RecordingChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A multipart/form-data body (RFC 7578) streamed from open files: each part
// carries a Content-Disposition header of type form-data with the field and
// file name and no content type of its own. Its total length is known in
// advance, and it counts the bytes handed out so far.
//
// Owns the open files. `read` is called by one thread (the one sending the
// request); `bytes_taken` and `total_length` may be read from any thread.
class MultipartBody {
public:
    // Opens every file at once. Throws std::system_error when a file cannot be
    // opened or sized.
    explicit MultipartBody(const std::vector<FormField>& fields);
    ~MultipartBody();
    MultipartBody(const MultipartBody&) = delete;
    MultipartBody& operator=(const MultipartBody&) = delete;

    // "multipart/form-data; boundary=...".
    std::string content_type() const;
    std::uint64_t total_length() const { return total_length_; }
    std::uint64_t bytes_taken() const { return bytes_taken_.load(std::memory_order_relaxed); }

    // Copies the next bytes of the body into `buffer` and returns how many;
    // 0 at the end. Throws std::system_error when a file cannot be read, and
    // RecordingChanged when a file differs from when the body was built.
    std::size_t read(char* buffer, std::size_t capacity);

    // Starts the body again from its first byte, for the same request sent
    // once more. Throws std::system_error when a file cannot be read from its start.
    void rewind();

    // Throws RecordingChanged when a file was removed or its size or time of
    // change differs from when the body was built; the last word after the
    // service took the whole body.
    void check_unchanged() const;

private:
    struct Segment;
    static void check_segment(const Segment& segment);
    std::string boundary_;
    std::vector<Segment> segments_;
    std::size_t current_ = 0;
    std::uint64_t total_length_ = 0;
    std::atomic<std::uint64_t> bytes_taken_{0};
};

}  // namespace tarnwick
