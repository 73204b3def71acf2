/*
 * Reads the version record embedded in a program file. The first two bytes choose the path: "MZ"
 * goes to pe_version_resource, and anything else to elf_section, which walks the section headers
 * and looks each name up in the section name table. A file that cannot be opened or is not the
 * expected kind of ELF gives nullopt.
 */
#include <elf.h>

#include <cstring>
#include <fstream>

#include "base/pe_resource.h"
#include "platform/version_record.h"

namespace tarnwick::platform {

namespace {

constexpr std::uint64_t MAX_RECORD = 1024 * 1024;

bool read_at(std::ifstream& file, std::uint64_t offset, void* out, std::size_t length) {
    // A failed read leaves failbit set, which would make the next seekg fail; elf_section carries
    // on after such a read.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
    return file && static_cast<std::size_t>(file.gcount()) == length;
}

// The named section of a 64-bit little-endian ELF file.
std::optional<std::string> elf_section(std::ifstream& file, const std::string& name) {
    Elf64_Ehdr header;
    if (!read_at(file, 0, &header, sizeof header)) return std::nullopt;
    // The index test also turns away a file with no section headers, since 0 >= 0.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    Elf64_Shdr names;
    if (!read_at(file, header.e_shoff + std::uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), &names,
                 sizeof names))
        return std::nullopt;
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!read_at(file, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), &section, sizeof section))
            return std::nullopt;
        if (section.sh_name >= names.sh_size) continue;
        // One byte more than the name is read so that the terminator is checked too: for ".abc"
        // five bytes are read, and ".abcd" fails on its last one.
        std::string section_name(name.size() + 1, '\0');
        if (!read_at(file, names.sh_offset + section.sh_name, section_name.data(), section_name.size()))
            continue;
        if (section_name.compare(0, name.size(), name) != 0 || section_name.back() != '\0') continue;
        // A SHT_NOBITS section has no bytes in the file, and the size limit is tested before the
        // allocation below.
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > MAX_RECORD)
            return std::nullopt;
        std::string bytes(section.sh_size, '\0');
        if (!read_at(file, section.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_version_record(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    char magic[2] = {};
    if (!file.read(magic, 2)) return std::nullopt;
    if (magic[0] == 'M' && magic[1] == 'Z') return pe_version_resource(file);
    return elf_section(file, VERSION_RECORD_SECTION);
}

}  // namespace tarnwick::platform
