/*
 * Builds a form body as a row of segments, text and open files in turn, and hands it out piece by
 * piece without loading a whole file into memory. The constructor opens the files, notes their
 * size and time of change, and adds up the total length before the first byte is read. Reading
 * walks the row with current_ and each segment's offset, and rewinding sets both back. A file is
 * compared with its noted state when reading reaches its end and again when check_unchanged is
 * called.
 */
#include "service/multipart_body.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/file_open.h"

namespace tarnwick {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string random_boundary() {
    static constexpr char ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device device;
    // Both ends of the range are included and sizeof counts the closing NUL, so 63 - 2 = 61 is the
    // index of the last letter.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(ALPHABET)) - 2);
    std::string boundary = "----TarnwickFormBoundary";
    for (int i = 0; i < 24; ++i) boundary += ALPHABET[pick(device)];
    return boundary;
}

// Quoted-string form of a name in a Content-Disposition header, escaped the
// way browsers do it, so a name cannot end the header or the part early.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out + "\"";
}

}  // namespace

// Either literal text (part headers, separators) or the content of an open file.
struct MultipartBody::Segment {
    std::string text;
    std::unique_ptr<std::FILE, FileCloser> file;
    // Set for files only, like modified. check_segment looks the file up again by this path, not
    // through the open handle, so a removal or replacement under that name can show.
    std::filesystem::path path;
    // Fixed when the body is built; offset runs from 0 up to it.
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    std::filesystem::file_time_type modified;
};

namespace {

std::string changed_message(const std::filesystem::path& path, bool removed) {
    const std::string name = path.filename().string();
    const std::string folder = path.parent_path().string();
    return removed ? name + " was removed from " + folder + " while it was being uploaded."
                   : name + " in " + folder + " changed while it was being uploaded.";
}

}  // namespace

void MultipartBody::check_segment(const Segment& segment) {
    if (!segment.file) return;
    // Failing to get the size is reported as a removal, failing to get only the time as a change.
    std::error_code missing;
    const auto size = std::filesystem::file_size(segment.path, missing);
    if (missing) throw RecordingChanged(changed_message(segment.path, true));
    std::error_code unreadable;
    const auto modified = std::filesystem::last_write_time(segment.path, unreadable);
    if (size != segment.length || unreadable || modified != segment.modified)
        throw RecordingChanged(changed_message(segment.path, false));
}

// Two fields give five segments: header, file, header, file, closing boundary. If a later file
// fails, the ones already opened are closed by their unique_ptr.
MultipartBody::MultipartBody(const std::vector<FormField>& fields) : boundary_(random_boundary()) {
    auto add_text = [this](std::string text) {
        Segment segment;
        segment.length = text.size();
        segment.text = std::move(text);
        total_length_ += segment.length;
        segments_.push_back(std::move(segment));
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        std::unique_ptr<std::FILE, FileCloser> file(platform::open_file(field.path, "rb"));
        if (!file) {
            throw std::system_error(errno, std::generic_category(), "Could not open " + field.path.string());
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(field.path, error);
        if (error) throw std::system_error(error, "Could not read the size of " + field.path.string());
        const auto modified = std::filesystem::last_write_time(field.path, error);
        if (error)
            throw std::system_error(error, "Could not read the time of change of " + field.path.string());
        // The line break before a later boundary belongs to the delimiter, so the preceding file's
        // bytes stay exact. The first boundary opens the body and has none.
        add_text((i == 0 ? "--" : "\r\n--") + boundary_ + "\r\nContent-Disposition: form-data; name=" +
                 quoted(field.field_name) + "; filename=" + quoted(field.file_name) + "\r\n\r\n");
        Segment segment;
        segment.file = std::move(file);
        segment.path = field.path;
        segment.length = size;
        segment.modified = modified;
        total_length_ += size;
        segments_.push_back(std::move(segment));
    }
    add_text((fields.empty() ? "--" : "\r\n--") + boundary_ + "--\r\n");
}

// Defined here because destroying segments_ needs the complete Segment, which the header only
// declares.
MultipartBody::~MultipartBody() = default;

std::string MultipartBody::content_type() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::size_t MultipartBody::read(char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity && current_ < segments_.size()) {
        Segment& segment = segments_[current_];
        const std::uint64_t left = segment.length - segment.offset;
        if (left == 0) {
            ++current_;
            continue;
        }
        // The minimum is taken in 64 bits, so a large file's remainder is not cut before the
        // comparison. With a capacity of 100 and 60 bytes of text left, one call copies those 60
        // and then asks the file for 40.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, capacity - filled));
        std::size_t got = 0;
        if (segment.file) {
            got = std::fread(buffer + filled, 1, want, segment.file.get());
            // A short read is fine, as the loop asks again. Zero bytes without an error means the
            // file ended before its noted length.
            if (got == 0) {
                if (!std::ferror(segment.file.get()))
                    throw RecordingChanged(changed_message(segment.path, false));
                throw std::system_error(errno, std::generic_category(),
                                        "Could not read " + segment.path.string() + " to the end");
            }
        } else {
            std::memcpy(buffer + filled, segment.text.data() + segment.offset, want);
            got = want;
        }
        segment.offset += got;
        filled += got;
        // Growth would not show in the reading itself, since no more than length bytes are asked
        // for.
        if (segment.offset == segment.length) check_segment(segment);
    }
    // Relaxed order is enough: the counter only reports progress and guards no other data.
    bytes_taken_.fetch_add(filled, std::memory_order_relaxed);
    return filled;
}

void MultipartBody::rewind() {
    for (Segment& segment : segments_) {
        // A successful fseek also clears the end-of-file mark. The noted size and time are kept,
        // so a second sending is held to the same file state as the first.
        if (segment.file && std::fseek(segment.file.get(), 0, SEEK_SET) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Could not read " + segment.path.string());
        }
        segment.offset = 0;
    }
    current_ = 0;
    bytes_taken_.store(0, std::memory_order_relaxed);
}

void MultipartBody::check_unchanged() const {
    for (const Segment& segment : segments_) check_segment(segment);
}

}  // namespace tarnwick
