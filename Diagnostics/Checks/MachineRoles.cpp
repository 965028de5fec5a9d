/*
 * Answers two questions about the machine from text files: which system it runs, and whether Samba
 * makes it a domain controller. Both readers take their path from an environment variable first,
 * load the file through ReadWholeTextFile and hand the text to a parser that touches no file.
 * IsSupportedServerSystem judges a release that was read before, by version numbers instead of
 * text. Nothing is cached, so a new call sees edits made since the last one.
 */
#include "Diagnostics/Checks/MachineRoles.h"

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/WholeFiles.h"

namespace {

constexpr const char* kOsReleasePaths[] = {"/etc/os-release", "/usr/lib/os-release"};
constexpr const char* kSambaConfigurationPath = "/etc/samba/smb.conf";

// The systems the suite supports and the first version of each.
struct SupportedSystem {
    const char* id;
    const char* firstVersion;
};
constexpr SupportedSystem kSupportedSystems[] = {{"debian", "12"}};

std::string TrimmedText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The whole file; nothing when it cannot be opened or read. A file or
// folder of the path that does not exist sets `missing`.
std::optional<std::string> ReadWholeTextFile(const std::string& path, bool& missing) {
    // `missing` is written only when the read fails, so it means something only together with an
    // empty result. ReadDirectoryServerRole relies on the difference: an absent file is an
    // ordinary answer there, an unreadable one is not.
    try {
        return ReadFileToString(FileLocation(path));
    } catch (const FileNotFoundError&) {
        missing = true;
    } catch (const DirectoryNotFoundError&) {
        missing = true;
    } catch (const FileIOError&) {
        missing = false;
    }
    return std::nullopt;
}

// An os-release value: quoted in double quotes (with backslash escapes) or
// single quotes, or bare.
std::string OsReleaseValue(std::string_view raw) {
    const std::string value = TrimmedText(raw);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The backslash drops out and the character after it is taken as it is: "a\"b" in the file
        // becomes a"b. A backslash directly before the closing quote has nothing left to escape
        // and stays in the value.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        unquoted += value[i];
    }
    return unquoted;
}

// Fields the text does not set stay empty, and a repeated name takes its last value. An empty
// versionId later makes IsSupportedServerSystem answer false.
OperatingSystemRelease ParseOsRelease(const std::string& text) {
    OperatingSystemRelease release;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = TrimmedText(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = trimmed.substr(0, equals);
        const std::string value = OsReleaseValue(std::string_view(trimmed).substr(equals + 1));
        if (name == "ID") release.id = value;
        if (name == "VERSION_ID") release.versionId = value;
        if (name == "PRETTY_NAME") release.prettyName = value;
    }
    return release;
}

// The dot-separated numbers of a version; nothing when a part is not a
// number.
std::optional<std::vector<long>> VersionNumbers(const std::string& version) {
    std::vector<long> numbers;
    std::istringstream parts(version);
    for (std::string part; std::getline(parts, part, '.');) {
        // An empty part rejects the version, as in "12..1", while a single trailing dot yields no
        // further part: "12." reads as 12. The digit test is needed because strtol would accept
        // signs and stop quietly at letters.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        numbers.push_back(std::strtol(part.c_str(), nullptr, 10));
    }
    if (numbers.empty()) return std::nullopt;
    return numbers;
}

// Samba's parameter names ignore case and blanks ("server role",
// "ServerRole").
std::string SambaParameterName(std::string_view name) {
    std::string key;
    for (const char c : name)
        if (c != ' ' && c != '\t') key += AsciiLower(c);
    return key;
}

// A value lower-cased with its runs of blanks made one blank.
std::string SambaParameterValue(std::string_view value) {
    std::string words;
    for (const char c : TrimmedText(value)) {
        if (c == ' ' || c == '\t') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += AsciiLower(c);
        }
    }
    return words;
}

bool IsSambaTrue(const std::string& value) {
    return value == "yes" || value == "true" || value == "1" || value == "on";
}

// "dc" must be the whole value, while the longer names match by what they contain, such as
// "classic backup domain controller". The role must already be lower-case with single blanks, or
// the search misses it.
bool NamesDomainControllerRole(const std::string& role) {
    return role == "dc" || role.find("domain controller") != std::string::npos;
}

DirectoryServerRole SambaRoleOfConfiguration(const std::string& text) {
    // Stands when the file sets no role, which lets "domain logons" decide at the end.
    std::string role = "auto";
    bool domainLogons = false;
    bool inGlobal = true;  // parameters before the first section are global
    std::istringstream input(text);
    std::string line;
    for (std::string piece; std::getline(input, piece);) {
        // Goes before the backslash test, which would otherwise see the carriage return of a CRLF
        // file as the last character.
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        // A line ending in a backslash goes on on the next one.
        if (!piece.empty() && piece.back() == '\\') {
            piece.pop_back();
            line += piece;
            continue;
        }
        line += piece;
        const std::string trimmed = TrimmedText(line);
        // Cleared before the skips below, so that a comment or section line does not run into the
        // next one.
        line.clear();
        if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') continue;
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            // Blanks and case do not count, so "[ Global ]" opens the global section too. A header
            // without "]" ends it.
            inGlobal = close != std::string::npos && SambaParameterName(trimmed.substr(1, close - 1)) == "global";
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (!inGlobal || equals == std::string::npos) continue;
        const std::string name = SambaParameterName(std::string_view(trimmed).substr(0, equals));
        const std::string value = SambaParameterValue(std::string_view(trimmed).substr(equals + 1));
        if (name == "serverrole") role = value;
        if (name == "domainlogons") domainLogons = IsSambaTrue(value);
    }
    if (NamesDomainControllerRole(role)) return DirectoryServerRole::DomainController;
    // An explicit role outranks "domain logons": "member server" with logons on gives None.
    if (role == "auto" && domainLogons) return DirectoryServerRole::DomainController;
    return DirectoryServerRole::None;
}

}  // namespace

std::optional<OperatingSystemRelease> ReadOperatingSystemRelease() {
    bool missing = false;
    const char* chosen = std::getenv("VNT_OS_RELEASE");
    if (chosen != nullptr && *chosen != '\0') {
        const std::optional<std::string> text = ReadWholeTextFile(chosen, missing);
        // A named file that cannot be read ends the search; falling back would describe a
        // different system than the one chosen.
        if (!text) return std::nullopt;
        return ParseOsRelease(*text);
    }
    for (const char* path : kOsReleasePaths) {
        if (const std::optional<std::string> text = ReadWholeTextFile(path, missing)) return ParseOsRelease(*text);
    }
    return std::nullopt;
}

// The versions compare number by number: 12.5 is {12, 5} and not below {12}, so it passes, while
// 11.9 fails because 11 < 12. Compared as text, "9" would rank above "12".
bool IsSupportedServerSystem(const OperatingSystemRelease& release) {
    const std::optional<std::vector<long>> version = VersionNumbers(release.versionId);
    if (!version) return false;
    for (const SupportedSystem& system : kSupportedSystems) {
        if (release.id != system.id) continue;
        const std::optional<std::vector<long>> first = VersionNumbers(system.firstVersion);
        return first && !(*version < *first);
    }
    return false;
}

DirectoryServerRole ReadDirectoryServerRole() {
    const char* chosen = std::getenv("VNT_SAMBA_CONFIG");
    const std::string path = chosen != nullptr && *chosen != '\0' ? chosen : kSambaConfigurationPath;
    bool missing = false;
    const std::optional<std::string> text = ReadWholeTextFile(path, missing);
    if (text) return SambaRoleOfConfiguration(*text);
    // No Samba configuration: Samba serves no domain from this machine.
    return missing ? DirectoryServerRole::None : DirectoryServerRole::Unreadable;
}
