#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::testing {

// A minimal Windows PE file (PE32+ or PE32) whose only section, ".rsrc",
// holds `resource` as its version resource (type 16, name 1, language 0x0409).
inline std::string pe_file_with_version(const std::string& resource, bool pe32_plus = true) {
    auto put16 = [](std::string& out, std::size_t at, std::uint32_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& out, std::size_t at, std::uint32_t value) {
        put16(out, at, value & 0xFFFF);
        put16(out, at + 2, value >> 16);
    };
    const std::uint32_t optional_size = pe32_plus ? 240 : 224;
    const std::uint32_t directories = pe32_plus ? 112 : 96;
    const std::size_t raw = 0x200;
    const std::uint32_t rva = 0x1000;
    const std::size_t rsrc_size = 0x58 + resource.size();
    std::string file(raw + rsrc_size, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 0x3C, 0x40);
    file.replace(0x40, 4, std::string("PE\0\0", 4));
    const std::size_t coff = 0x44;
    put16(file, coff, pe32_plus ? 0x8664 : 0x14C);
    put16(file, coff + 2, 1);
    put16(file, coff + 16, optional_size);
    const std::size_t optional = coff + 20;
    put16(file, optional, pe32_plus ? 0x20B : 0x10B);
    put32(file, optional + directories - 4, 16);
    put32(file, optional + directories + 16, rva);
    put32(file, optional + directories + 20, static_cast<std::uint32_t>(rsrc_size));
    const std::size_t section = optional + optional_size;
    file.replace(section, 5, ".rsrc");
    put32(file, section + 8, static_cast<std::uint32_t>(rsrc_size));
    put32(file, section + 12, rva);
    put32(file, section + 16, static_cast<std::uint32_t>(rsrc_size));
    put32(file, section + 20, raw);
    // Type directory, name directory, language directory, data entry, data.
    put16(file, raw + 0x00 + 14, 1);
    put32(file, raw + 0x10, 16);
    put32(file, raw + 0x14, 0x80000000u | 0x18);
    put16(file, raw + 0x18 + 14, 1);
    put32(file, raw + 0x28, 1);
    put32(file, raw + 0x2C, 0x80000000u | 0x30);
    put16(file, raw + 0x30 + 14, 1);
    put32(file, raw + 0x40, 0x0409);
    put32(file, raw + 0x44, 0x48);
    put32(file, raw + 0x48, rva + 0x58);
    put32(file, raw + 0x4C, static_cast<std::uint32_t>(resource.size()));
    file.replace(raw + 0x58, resource.size(), resource);
    return file;
}

}  // namespace tarnwick::testing
