/*
 * Writes and reads the Windows version resource as plain bytes. Both directions rest on one nested
 * block format: block() wraps finished children into their parent, from the strings up to the
 * root, and read_block() walks the same nesting down into a tree of Block values. The
 * VersionResource constructor copies the versions, strings and translations it needs out of that
 * tree, and string_value then searches the copies. Bounds are checked during reading, and bad
 * input ends in damaged().
 */
#include "updates/version_resource.h"

#include <cstdio>
#include <string_view>

namespace tarnwick {

namespace {

constexpr std::uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
// Thirteen 32-bit fields, as build_version_resource writes them.
constexpr std::size_t FIXED_SIZE = 52;
// The root is depth 0, the info blocks 1, a string table 2 and its strings 3. The limit keeps
// damaged input from driving the recursion deep.
constexpr int MAX_DEPTH = 4;

std::uint16_t word_at(std::string_view bytes, std::size_t offset) {
    // Little-endian. The casts matter where char is signed: a byte such as 0xBD would otherwise
    // extend its sign into the high byte. The caller must make sure that both bytes exist.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

std::uint32_t dword_at(std::string_view bytes, std::size_t offset) {
    return word_at(bytes, offset) | (static_cast<std::uint32_t>(word_at(bytes, offset + 2)) << 16);
}

void put_word(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put_dword(std::string& out, std::uint32_t value) {
    put_word(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put_word(out, static_cast<std::uint16_t>(value >> 16));
}

// Counts from the start of `out`. That also holds inside a parent, because block() places each
// child at a multiple of four.
void pad(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}

std::size_t aligned(std::size_t offset) {
    // Rounds up to a multiple of four: 6 becomes 8, and 8 stays 8.
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

// UTF-8 to UTF-16LE units; the texts are our own, so invalid input is not expected.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = c;
        std::size_t length = 1;
        if (c >= 0xF0 && i + 3 < text.size() + 0) {
            code = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
                   (text[i + 3] & 0x3Fu);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            // The bytes E2 82 AC give 0x2000, 0x80 and 0x2C, together U+20AC. The masks also
            // remove the sign bits of a negative char.
            code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The reverse of utf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is
            // U+1F600. The low half is used up here, so the index moves past it.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;  // a lone surrogate
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // U+00E9 becomes C3 A9: the top bits go into the lead byte and the low six into the
            // byte after it. The longer forms below add one such byte each.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void put_text(std::string& out, const std::u16string& text) {
    for (const char16_t unit : text) put_word(out, static_cast<std::uint16_t>(unit));
    put_word(out, 0);
}

// One block: header, key, value and children, each child starting on a
// 32-bit boundary. `value_length` is in bytes for binary values and in
// UTF-16 units for text.
std::string block(const std::string& key, bool text, const std::string& value, std::uint16_t value_length,
                  const std::vector<std::string>& children) {
    // Room for the three header words, filled in at the end when the total length is known.
    std::string out(6, '\0');
    put_text(out, utf16(key));
    pad(out);
    out += value;
    for (const auto& child : children) {
        // Padding goes before a child, not after the last one, so the block's length does not
        // count trailing padding.
        pad(out);
        out += child;
    }
    // The length field has 16 bits; without this test the cast below would wrap to a small, false
    // length.
    if (out.size() > 0xFFFF) throw VersionRecordError("The version record is too large.");
    const auto length = static_cast<std::uint16_t>(out.size());
    out[0] = static_cast<char>(length & 0xFF);
    out[1] = static_cast<char>(length >> 8);
    out[2] = static_cast<char>(value_length & 0xFF);
    out[3] = static_cast<char>(value_length >> 8);
    out[4] = text ? 1 : 0;
    return out;
}

// Version 1.2 becomes 0x00010002; numbers_of takes it apart again.
std::uint32_t high_low(unsigned high, unsigned low) {
    return (static_cast<std::uint32_t>(high) << 16) | (low & 0xFFFF);
}

// `value` points into the bytes given to read_block, so a Block must not outlive them.
struct Block {
    std::u16string key;
    bool text = false;
    std::string_view value;
    std::vector<Block> children;
};

[[noreturn]] void damaged() {
    throw VersionRecordError("The version record is damaged.");
}

// Reads the block at `offset` of `bytes`, which must end within `end`.
Block read_block(std::string_view bytes, std::size_t offset, std::size_t end, int depth) {
    if (depth > MAX_DEPTH || offset + 6 > end) damaged();
    const std::size_t length = word_at(bytes, offset);
    const std::size_t value_length = word_at(bytes, offset + 2);
    const std::uint16_t type = word_at(bytes, offset + 4);
    // The length must cover at least the header and stay within the parent, so a child cannot
    // reach into its parent's neighbours.
    if (length < 6 || offset + length > end || type > 1) damaged();
    const std::size_t block_end = offset + length;
    Block result;
    result.text = type == 1;
    std::size_t position = offset + 6;
    for (;;) {
        // A key without its closing zero inside the block is damage, not a reason to read on.
        if (position + 2 > block_end) damaged();
        const std::uint16_t unit = word_at(bytes, position);
        position += 2;
        if (unit == 0) break;
        result.key += static_cast<char16_t>(unit);
    }
    // Offsets count from the start of the whole resource, which works because the root lies at 0.
    position = aligned(position);
    const std::size_t value_bytes = result.text ? value_length * 2 : value_length;
    if (position > block_end || value_bytes > block_end - position) {
        // Some writers count a text value's length in bytes or round it up; what
        // remains of the block is then the value.
        if (!result.text || position > block_end) damaged();
        // For example, "1.0" with its zero takes 8 bytes. A writer that stores 8 as the length
        // makes `value_bytes` 16, more than is left, so the 8 remaining bytes are taken. Nothing
        // is left over for children.
        result.value = bytes.substr(position, block_end - position);
        return result;
    }
    result.value = bytes.substr(position, value_bytes);
    position = aligned(position + value_bytes);
    while (position < block_end) {
        Block child = read_block(bytes, position, block_end, depth + 1);
        // Block does not keep its length, so it is read again; read_block has already checked it.
        // After the last child the rounded position may pass `block_end`, which also ends the
        // loop.
        const std::size_t child_length = word_at(bytes, position);
        result.children.push_back(std::move(child));
        position = aligned(position + child_length);
    }
    return result;
}

std::string text_value(std::string_view value) {
    std::u16string text;
    // Stops at the first zero or at the end of the value, so a text without a closing zero is
    // accepted and padding after one is dropped.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const std::uint16_t unit = word_at(value, i);
        if (unit == 0) break;
        text += static_cast<char16_t>(unit);
    }
    return utf8(text);
}

VersionNumbers numbers_of(std::uint32_t most, std::uint32_t least) {
    return {most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF};
}

}  // namespace

std::string Translation::block_name() const {
    // Eight hexadecimal digits and the closing zero: language 0x0809 with code page 0x04B0 gives
    // "080904b0".
    char name[9];
    std::snprintf(name, sizeof name, "%04x%04x", language, code_page);
    return name;
}

std::string build_version_resource(const VersionRecordContent& content) {
    // The order is part of the format: the constructor of VersionResource finds the versions at
    // offsets 8 to 20.
    std::string fixed;
    put_dword(fixed, FIXED_SIGNATURE);
    put_dword(fixed, 0x00010000);  // structure version 1.0
    put_dword(fixed, high_low(content.file_version[0], content.file_version[1]));
    put_dword(fixed, high_low(content.file_version[2], content.file_version[3]));
    put_dword(fixed, high_low(content.product_version[0], content.product_version[1]));
    put_dword(fixed, high_low(content.product_version[2], content.product_version[3]));
    put_dword(fixed, 0x3F);        // flags mask
    put_dword(fixed, 0);           // flags
    put_dword(fixed, 0x00040004);  // VOS_NT_WINDOWS32
    put_dword(fixed, 1);           // VFT_APP
    put_dword(fixed, 0);           // subtype
    put_dword(fixed, 0);           // date, high
    put_dword(fixed, 0);           // date, low

    std::vector<std::string> tables;
    for (const auto& [name, values] : content.string_tables) {
        std::vector<std::string> strings;
        for (const auto& [key, value] : values) {
            std::string text;
            const std::u16string units = utf16(value);
            put_text(text, units);
            // Text lengths count UTF-16 units with the closing zero, so "1.0" has length 4.
            strings.push_back(block(key, true, text, static_cast<std::uint16_t>(units.size() + 1), {}));
        }
        tables.push_back(block(name, true, "", 0, strings));
    }
    std::string translation;
    for (const auto& pair : content.translations) {
        put_word(translation, pair.language);
        put_word(translation, pair.code_page);
    }
    std::vector<std::string> children;
    if (!tables.empty()) children.push_back(block("StringFileInfo", true, "", 0, tables));
    if (!content.translations.empty()) {
        // This value is binary, so its length is in bytes: two translations make 8.
        children.push_back(block(
            "VarFileInfo", true, "", 0,
            {block("Translation", false, translation, static_cast<std::uint16_t>(translation.size()), {})}));
    }
    return block("VS_VERSION_INFO", false, fixed, FIXED_SIZE, children);
}

VersionResource::VersionResource(const std::string& bytes) {
    const std::string_view view(bytes);
    // The tree's views point into `bytes`, which lives through the constructor; what the members
    // keep is copied.
    const Block root = read_block(view, 0, view.size(), 0);
    // The size is tested before the signature is read, and it also covers the offsets read below.
    if (root.key != u"VS_VERSION_INFO" || root.value.size() < FIXED_SIZE ||
        dword_at(root.value, 0) != FIXED_SIGNATURE) {
        damaged();
    }
    file_version_ = numbers_of(dword_at(root.value, 8), dword_at(root.value, 12));
    product_version_ = numbers_of(dword_at(root.value, 16), dword_at(root.value, 20));
    for (const Block& child : root.children) {
        if (child.key == u"StringFileInfo") {
            for (const Block& table : child.children) {
                // Tables with the same name share one entry.
                auto& strings = strings_[utf8(table.key)];
                for (const Block& item : table.children)
                    strings.emplace(utf8(item.key), text_value(item.value));
            }
        } else if (child.key == u"VarFileInfo") {
            for (const Block& var : child.children) {
                if (var.key != u"Translation") continue;
                // One translation takes four bytes; a shorter remainder is ignored.
                for (std::size_t i = 0; i + 3 < var.value.size(); i += 4) {
                    translations_.push_back({word_at(var.value, i), word_at(var.value, i + 2)});
                }
            }
        }
    }
}

std::optional<std::string> VersionResource::string_value(const std::string& block,
                                                         const std::string& key) const {
    const auto table = strings_.find(block);
    // An unknown table and an unknown key both give nullopt, which stays distinct from a string
    // that is present but empty.
    if (table == strings_.end()) return std::nullopt;
    const auto found = table->second.find(key);
    if (found == table->second.end()) return std::nullopt;
    return found->second;
}

}  // namespace tarnwick
