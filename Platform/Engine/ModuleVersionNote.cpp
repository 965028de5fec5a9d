/*
 * Reads a whole ELF file into memory, walks its section headers and searches each note section for
 * the version note, whose descriptor becomes name/value pairs. Offsets and sizes come from the
 * file, so each is checked against the bytes present before use. When nothing is found, the
 * caller's list is left empty.
 */
#include "Platform/Engine/ModuleVersionNote.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

constexpr std::uint32_t kNoteType = 1;
constexpr char kNoteOwner[] = "VNT";

std::size_t Align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// The name/value pairs of a note descriptor.
void ReadPairs(const char* begin, const char* end, ModuleVersionValues& values) {
    std::vector<std::string> texts;
    const char* p = begin;
    while (p < end) {
        const char* terminator = static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(end - p)));
        // A last text without its terminator is dropped, as is a last name without a value.
        if (terminator == nullptr) break;
        texts.emplace_back(p, terminator);
        p = terminator + 1;
    }
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) values.emplace_back(texts[i], texts[i + 1]);
}

// Looks through one note section for the version note.
bool ReadNotes(const std::string& file, std::size_t offset, std::size_t size, ModuleVersionValues& values) {
    // Written as a subtraction because offset + size could wrap around.
    if (offset > file.size() || size > file.size() - offset) return false;
    std::size_t position = offset;
    const std::size_t end = offset + size;
    while (end - position >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr header;
        std::memcpy(&header, file.data() + position, sizeof(header));
        std::size_t name = position + sizeof(header);
        // Name and descriptor are each padded to four bytes. For this engine's own note, at
        // position 0 the name starts at 12 and the descriptor at 16; its 49 bytes are padded to
        // 52, so the next note would start at 68.
        std::size_t descriptor = name + Align4(header.n_namesz);
        std::size_t next = descriptor + Align4(header.n_descsz);
        if (descriptor > end || next > end || descriptor + header.n_descsz > end) return false;
        // The owner's size of 4 includes its terminating NUL, as in the note the macro writes.
        if (header.n_type == kNoteType && header.n_namesz == sizeof(kNoteOwner) &&
            std::memcmp(file.data() + name, kNoteOwner, sizeof(kNoteOwner)) == 0) {
            ReadPairs(file.data() + descriptor, file.data() + descriptor + header.n_descsz, values);
            return true;
        }
        position = next;
    }
    return false;
}

}  // namespace

bool ReadModuleVersionNote(const std::string& path, ModuleVersionValues& values) {
    values.clear();
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    // Copied by the stream buffer in blocks: a byte-wise iterator costs
    // seconds per library in an instrumented build.
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    const std::string file = std::move(bytes).str();
    if (file.size() < sizeof(Elf64_Ehdr)) return false;
    Elf64_Ehdr header;
    // Copied out because the file's bytes need not be aligned for the header type.
    std::memcpy(&header, file.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
    const unsigned char ownOrder = (std::endian::native == std::endian::little) ? ELFDATA2LSB : ELFDATA2MSB;
    // Fields are read without byte swapping, so the file must share this machine's order.
    if (header.e_ident[EI_DATA] != ownOrder) return false;
    if (header.e_shentsize != sizeof(Elf64_Shdr)) return false;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (at > file.size() || file.size() - at < sizeof(Elf64_Shdr)) return false;
        Elf64_Shdr section;
        std::memcpy(&section, file.data() + at, sizeof(section));
        if (section.sh_type != SHT_NOTE) continue;
        // A malformed note section only ends its own search; later sections are still tried.
        if (ReadNotes(file, section.sh_offset, section.sh_size, values)) return true;
    }
    return false;
}

const std::string* FindModuleVersionValue(const ModuleVersionValues& values, const std::string& name) {
    // With duplicate names the first wins. The pointer refers into the list and lasts only while
    // the list is unchanged.
    for (const auto& [key, value] : values)
        if (key == name) return &value;
    return nullptr;
}
