/*
 * Finds the version resource of a PE file by following its headers: DOS header, PE signature, COFF
 * and optional header, section table, then the three levels of the resource tree. Reader fetches
 * little-endian values at absolute file offsets, and file_offset turns the addresses of the loaded
 * image into such offsets. A failed read or an unexpected value at any stage ends the search with
 * nullopt.
 */
#include "base/pe_resource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::uint32_t RT_VERSION = 16;
constexpr std::uint32_t RESOURCE_DIRECTORY_INDEX = 2;
constexpr std::uint32_t MAX_SECTIONS = 96;
constexpr std::uint32_t MAX_RESOURCE = 16 * 1024 * 1024;

// Where a section lies in the loaded image (virtual) and in the file (raw). The two sizes may
// differ.
struct Section {
    std::uint32_t virtual_address = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
};

class Reader {
public:
    explicit Reader(std::istream& file) : file_(file) {}

    bool bytes(std::uint64_t offset, std::size_t length, std::string& out) {
        out.assign(length, '\0');
        // An earlier read past the end leaves the stream in a failed state, in which seekg would
        // do nothing.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        if (!file_) return false;
        file_.read(out.data(), static_cast<std::streamsize>(length));
        // A short read counts as failure; `out` then still has the full length, padded with zeros,
        // and must not be used.
        return static_cast<std::size_t>(file_.gcount()) == length;
    }

    bool word(std::uint64_t offset, std::uint16_t& value) {
        std::string data;
        if (!bytes(offset, 2, data)) return false;
        // Low byte first: 0x34 0x12 gives 0x1234. The casts keep bytes from 0x80 up from being
        // sign-extended.
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(data[0]) |
                                           (static_cast<unsigned char>(data[1]) << 8));
        return true;
    }

    bool dword(std::uint64_t offset, std::uint32_t& value) {
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        if (!word(offset, low) || !word(offset + 2, high)) return false;
        value = low | (static_cast<std::uint32_t>(high) << 16);
        return true;
    }

private:
    std::istream& file_;
};

// For a section at 0x3000 with virtual size 0x800, raw size 0x400 and raw offset 0x1200, address
// 0x3010 gives 0x1210. Address 0x3500 is in the section but beyond its raw data, so it has no
// place in the file and gives nullopt.
std::optional<std::uint64_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const auto& section : sections) {
        const std::uint64_t extent = std::max(section.virtual_size, section.raw_size);
        if (rva >= section.virtual_address && rva < section.virtual_address + extent) {
            const std::uint64_t within = rva - section.virtual_address;
            if (within >= section.raw_size) return std::nullopt;
            return section.raw_offset + within;
        }
    }
    return std::nullopt;
}

// The entry of a resource directory at `directory` (relative to `base`) with
// this id, or its first entry when `id` is empty. Gives the entry's target
// word (high bit: a further directory).
std::optional<std::uint32_t> directory_entry(Reader& reader, std::uint64_t base, std::uint32_t directory,
                                             std::optional<std::uint32_t> id) {
    std::uint16_t named = 0;
    std::uint16_t numbered = 0;
    if (!reader.word(base + directory + 12, named) || !reader.word(base + directory + 14, numbered))
        return std::nullopt;
    // Named entries come first and numbered ones follow in the same 8-byte form, so one loop
    // covers both. The sum is 32 bits wide because two 16-bit counts can exceed 65535.
    const std::uint32_t count = std::uint32_t(named) + numbered;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = base + directory + 16 + std::uint64_t(i) * 8;
        std::uint32_t name = 0;
        std::uint32_t target = 0;
        if (!reader.dword(entry, name) || !reader.dword(entry + 4, target)) return std::nullopt;
        if (!id || name == *id) return target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> pe_version_resource(std::istream& file) {
    Reader reader(file);
    std::string signature;
    if (!reader.bytes(0, 2, signature) || signature != "MZ") return std::nullopt;
    std::uint32_t header = 0;
    // The DOS header holds the offset of the PE signature at 0x3C.
    if (!reader.dword(0x3C, header) || !reader.bytes(header, 4, signature) ||
        signature != std::string("PE\0\0", 4))
        return std::nullopt;
    const std::uint64_t coff = std::uint64_t(header) + 4;
    std::uint16_t section_count = 0;
    std::uint16_t optional_size = 0;
    std::uint16_t magic = 0;
    if (!reader.word(coff + 2, section_count) || !reader.word(coff + 16, optional_size) ||
        !reader.word(coff + 20, magic) || section_count > MAX_SECTIONS)
        return std::nullopt;
    // The COFF header is 20 bytes long, and the optional header, which starts with its magic,
    // follows directly.
    const std::uint64_t optional_header = coff + 20;
    std::uint64_t directories = 0;
    // PE32 and PE32+ differ in the width of some fields, so their data directories start at 96 and
    // 112.
    if (magic == 0x10B) {
        directories = optional_header + 96;
    } else if (magic == 0x20B) {
        directories = optional_header + 112;
    } else {
        return std::nullopt;
    }
    std::uint32_t directory_count = 0;
    // The number of directories stands just before the first one. Both that number and the
    // declared header size must cover the resource entry; for PE32 the size must be at least 96 +
    // 24 = 120.
    if (!reader.dword(directories - 4, directory_count) || directory_count <= RESOURCE_DIRECTORY_INDEX ||
        directories + (RESOURCE_DIRECTORY_INDEX + 1) * 8 > optional_header + optional_size)
        return std::nullopt;
    std::uint32_t resource_rva = 0;
    if (!reader.dword(directories + RESOURCE_DIRECTORY_INDEX * 8, resource_rva) || resource_rva == 0)
        return std::nullopt;

    std::vector<Section> sections;
    // The section table starts where the optional header's declared size ends, with 40 bytes for a
    // section.
    const std::uint64_t table = optional_header + optional_size;
    for (std::uint32_t i = 0; i < section_count; ++i) {
        const std::uint64_t entry = table + std::uint64_t(i) * 40;
        Section section;
        if (!reader.dword(entry + 8, section.virtual_size) ||
            !reader.dword(entry + 12, section.virtual_address) ||
            !reader.dword(entry + 16, section.raw_size) || !reader.dword(entry + 20, section.raw_offset))
            return std::nullopt;
        sections.push_back(section);
    }
    const auto base = file_offset(sections, resource_rva);
    if (!base) return std::nullopt;

    // Type, then name, then language: the last gives a data entry.
    std::uint32_t directory = 0;
    std::optional<std::uint32_t> wanted = RT_VERSION;
    for (int level = 0; level < 3; ++level) {
        const auto target = directory_entry(reader, *base, directory, wanted);
        if (!target) return std::nullopt;
        const bool is_directory = (*target & 0x80000000u) != 0;
        // The first two levels must lead to a further directory and the third to a data entry.
        // This also bounds the walk, so a tree that points back to itself cannot loop.
        if (is_directory != (level < 2)) return std::nullopt;
        directory = *target & 0x7FFFFFFFu;
        // The type is the one id asked for; name and language take their first entry.
        wanted.reset();
    }
    std::uint32_t data_rva = 0;
    std::uint32_t data_size = 0;
    // Directory offsets are relative to the resource base, but the data entry holds an image
    // address, which needs file_offset again. The size is limited before the buffer for it is
    // allocated.
    if (!reader.dword(*base + directory, data_rva) || !reader.dword(*base + directory + 4, data_size) ||
        data_size == 0 || data_size > MAX_RESOURCE)
        return std::nullopt;
    const auto data = file_offset(sections, data_rva);
    std::string resource;
    if (!data || !reader.bytes(*data, data_size, resource)) return std::nullopt;
    return resource;
}

}  // namespace tarnwick
