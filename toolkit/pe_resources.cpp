// PE resource directories and plug-in property lists, read defensively.
#include "toolkit/pe_resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cvl::tk::pe {

namespace {

// Bounds-checked little-endian reads: false when [at, at + n) leaves the file.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // Compares by subtraction because at + len could wrap around. With n = 10, two bytes at 8 fit
    // and three do not.
    bool has(uint64_t at, uint64_t len) const { return at <= n && len <= n - at; }
    bool u16(uint64_t at, uint32_t& v) const {
        if (!has(at, 2)) return false;
        v = p[at] | uint32_t(p[at + 1]) << 8;
        return true;
    }
    bool u32(uint64_t at, uint32_t& v) const {
        if (!has(at, 4)) return false;
        v = p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
        return true;
    }
};

// Where a section lies in memory (va, vsize) and in the file (raw, rawSize).
struct Section {
    uint32_t va, vsize, raw, rawSize;
};

// The file offset of a relative virtual address, or false when no section
// holds `len` bytes there.
bool rvaToOffset(const std::vector<Section>& sections, const Bytes& f, uint32_t rva, uint32_t len, uint64_t& off) {
    for (const Section& s : sections) {
        // The larger size decides which section owns the address, but only rawSize bytes exist in
        // the file. An address in the part that is filled in at load time therefore fails below
        // instead of reading the next section's bytes.
        const uint64_t span = std::max(s.vsize, s.rawSize);
        if (rva >= s.va && uint64_t(rva) - s.va < span) {
            const uint64_t delta = uint64_t(rva) - s.va;
            if (delta > s.rawSize || len > s.rawSize - delta) return false;
            // For va 0x1000 and raw 0x400, the address 0x1010 maps to file offset 0x410.
            off = uint64_t(s.raw) + delta;
            return f.has(off, len);
        }
    }
    return false;
}

// Resource names are a 16-bit length followed by that many 16-bit characters, with no terminator.
// Case is ignored, and a character outside ASCII means no match.
bool nameMatches(const Bytes& f, uint64_t at, const char* want) {
    uint32_t len = 0;
    if (!f.u16(at, len) || len != std::strlen(want) || !f.has(at + 2, uint64_t(len) * 2)) return false;
    for (uint32_t k = 0; k < len; ++k) {
        uint32_t ch = 0;
        f.u16(at + 2 + 2 * k, ch);
        if (ch > 127 || std::toupper(static_cast<int>(ch)) != std::toupper(static_cast<unsigned char>(want[k])))
            return false;
    }
    return true;
}

// Bounds both the entries of a directory and the properties of a list, so that a corrupt count
// cannot drive a huge loop.
constexpr uint32_t kMaxEntries = 4096;

}  // namespace

// Walks the headers to the resource directory, then its three levels of type, name and language,
// and returns copies of the matching data. Broken headers give an empty result, while a broken
// branch deeper down is skipped and the rest still read.
std::vector<std::vector<uint8_t>> resourcesOfType(const uint8_t* file, size_t size, const char* typeName) {
    std::vector<std::vector<uint8_t>> out;
    if (!file || !typeName) return out;
    const Bytes f{file, size};
    uint32_t v = 0, peAt = 0, sectionCount = 0, optSize = 0, magic = 0;
    if (!f.u16(0, v) || v != 0x5A4D || !f.u32(0x3C, peAt)) return out;
    if (!f.u32(peAt, v) || v != 0x00004550) return out;
    const uint64_t coff = uint64_t(peAt) + 4;
    if (!f.u16(coff + 2, sectionCount) || !f.u16(coff + 16, optSize)) return out;
    const uint64_t opt = coff + 20;
    if (!f.u16(opt, magic) || (magic != 0x10B && magic != 0x20B)) return out;
    // The 64-bit optional header (0x20B) is 16 bytes longer before the directory count.
    const uint64_t dirCountAt = opt + (magic == 0x10B ? 92 : 108);
    uint32_t dirCount = 0, resRva = 0, resSize = 0;
    // Resources are the third data directory, so at least three must be present; its entry starts
    // 2 * 8 = 16 bytes in.
    if (!f.u32(dirCountAt, dirCount) || dirCount < 3) return out;
    const uint64_t dirs = dirCountAt + 4;
    if (dirs + 3 * 8 > opt + optSize || !f.u32(dirs + 16, resRva) || !f.u32(dirs + 20, resSize) || !resRva) return out;
    std::vector<Section> sections;
    // The section table follows the optional header at its declared size, not at a fixed offset.
    const uint64_t table = opt + optSize;
    for (uint32_t k = 0; k < std::min<uint32_t>(sectionCount, 96); ++k) {
        Section s{};
        const uint64_t at = table + uint64_t(k) * 40;
        if (!f.u32(at + 8, s.vsize) || !f.u32(at + 12, s.va) || !f.u32(at + 16, s.rawSize) || !f.u32(at + 20, s.raw))
            return out;
        sections.push_back(s);
    }
    uint64_t root = 0;
    if (!rvaToOffset(sections, f, resRva, 16, root)) return out;
    // Entries of the directory at `dir` (an offset from the resource root).
    auto entries = [&](uint64_t dir, std::vector<std::pair<uint32_t, uint32_t>>& list) {
        uint32_t named = 0, ids = 0;
        const uint64_t at = root + dir;
        // Entries follow a 16-byte header, named ones first. The range check below covers all n of
        // them, so the reads in the loop need no tests of their own.
        if (!f.u16(at + 12, named) || !f.u16(at + 14, ids)) return false;
        const uint32_t n = named + ids;
        if (n > kMaxEntries || !f.has(at + 16, uint64_t(n) * 8)) return false;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t name = 0, target = 0;
            f.u32(at + 16 + k * 8, name);
            f.u32(at + 20 + k * 8, target);
            list.push_back({name, target});
        }
        return true;
    };
    std::vector<std::pair<uint32_t, uint32_t>> types;
    if (!entries(0, types)) return out;
    size_t total = 0;
    for (const auto& [name, target] : types) {
        // The high bit marks a name given as a string and a target that is a subdirectory. Types
        // known only by number are passed over.
        if (!(name & 0x80000000u) || !(target & 0x80000000u)) continue;
        if (!nameMatches(f, root + (name & 0x7FFFFFFFu), typeName)) continue;
        std::vector<std::pair<uint32_t, uint32_t>> names;
        if (!entries(target & 0x7FFFFFFFu, names)) continue;
        for (const auto& n : names) {
            std::vector<std::pair<uint32_t, uint32_t>> langs;
            // A name entry that points straight at data is treated as having a single language.
            if (!(n.second & 0x80000000u)) langs.push_back({0, n.second});
            else if (!entries(n.second & 0x7FFFFFFFu, langs)) continue;
            for (const auto& l : langs) {
                if (l.second & 0x80000000u) continue;  // a fourth level is not a resource
                uint32_t dataRva = 0, dataSize = 0;
                // The data entry itself is found from the resource root, but the address in it is
                // relative to the image and must go through the sections.
                if (!f.u32(root + l.second, dataRva) || !f.u32(root + l.second + 4, dataSize)) continue;
                uint64_t off = 0;
                if (!dataSize || !rvaToOffset(sections, f, dataRva, dataSize, off)) continue;
                // At most 256 resources and 64 MiB are copied; past either limit the ones gathered
                // so far are returned.
                if (out.size() >= 256 || (total += dataSize) > (64u << 20)) return out;
                out.emplace_back(file + off, file + off + dataSize);
            }
        }
    }
    return out;
}

// Returns true if at least one category or name was found. Either output may be null, and a later
// duplicate replaces an earlier value.
bool pluginProperties(const std::vector<uint8_t>& list, std::string* category, std::string* name) {
    const Bytes f{list.data(), list.size()};
    uint32_t count = 0;
    // A list begins with a 16-bit version and a 32-bit property count.
    if (!f.u32(2, count) || count > kMaxEntries) return false;
    uint64_t at = 6;
    bool found = false;
    auto key = [&](uint64_t k, const char* code) {
        // Four-character codes are stored as little-endian numbers, so the
        // characters come reversed; either order is taken.
        if (!f.has(k, 4)) return false;
        bool fwd = true, rev = true;
        for (int j = 0; j < 4; ++j) {
            fwd = fwd && f.p[k + j] == static_cast<uint8_t>(code[j]);
            rev = rev && f.p[k + j] == static_cast<uint8_t>(code[3 - j]);
        }
        return fwd || rev;
    };
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t len = 0;
        // Each property has a 16-byte header with its key at 4 and its data length at 12. A list
        // cut short ends the walk but keeps what was already found.
        if (!f.has(at, 16) || !f.u32(at + 12, len) || !f.has(at + 16, len)) return found;
        const bool isCat = key(at + 4, "catg"), isName = key(at + 4, "name");
        if ((isCat || isName) && len >= 1) {
            // The text starts with a length byte, held to the data that is there: with len = 8, a
            // byte of 200 yields 7 characters.
            const uint32_t n = std::min<uint32_t>(f.p[at + 16], len - 1);
            std::string text(reinterpret_cast<const char*>(f.p + at + 17), n);
            if (isCat && category) *category = text;
            if (isName && name) *name = text;
            found = true;
        }
        // Data is padded to a multiple of four, so len = 5 advances by 16 + 8 = 24. The sum is in
        // 64 bits because rounding up a length near 2^32 would wrap.
        at += 16 + ((uint64_t(len) + 3) & ~uint64_t(3));
    }
    return found;
}

}  // namespace cvl::tk::pe
