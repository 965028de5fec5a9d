#include "Sharewell/SettingsStore/SettingsText.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string HexBytes(const std::string& data) {
    std::string text;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (i) text += ',';
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 15];
    }
    return text;
}

std::uint64_t LittleEndian(const std::string& data) {
    std::uint64_t value = 0;
    for (std::size_t i = data.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

std::string FixedHex(std::uint64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHexDigits[value & 15];
    return text;
}

std::string LittleEndianBytes(std::uint64_t value, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i, value >>= 8) bytes += static_cast<char>(value & 0xFF);
    return bytes;
}

std::uint32_t ExportTree(const SettingsKey& key, std::ostream& out) {
    std::uint32_t result = ExportSettingsKey(key, out);
    if (result != SettingsResult::Success) return result;
    SettingsSubKey entry;
    for (std::uint32_t index = 0;; ++index) {
        result = key.EnumerateSubKey(index, entry);
        if (result == SettingsResult::NoMoreItems) return SettingsResult::Success;
        if (result != SettingsResult::Success) return result;
        std::unique_ptr<SettingsKey> child;
        result = key.Open(entry.name, SettingsAccess::Read, child);
        if (result == SettingsResult::NotFound) continue;  // deleted by another process meanwhile
        if (result != SettingsResult::Success) return result;
        result = ExportTree(*child, out);
        if (result != SettingsResult::Success) return result;
    }
}

// Reads a quoted text starting at line[position] == '"'; leaves position
// after the closing quote.
bool ParseQuoted(const std::string& line, std::size_t& position, std::string& text, std::string& error) {
    text.clear();
    ++position;
    while (position < line.size()) {
        const char c = line[position++];
        if (c == '"') return true;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (position >= line.size()) break;
        const char escaped = line[position++];
        if (escaped == '"' || escaped == '\\') {
            text += escaped;
        } else if (escaped == 'x' && position + 1 < line.size() && HexValue(line[position]) >= 0 &&
                   HexValue(line[position + 1]) >= 0) {
            text += static_cast<char>(HexValue(line[position]) * 16 + HexValue(line[position + 1]));
            position += 2;
        } else {
            error = std::string("unknown escape \\") + escaped;
            return false;
        }
    }
    if (error.empty()) error = "unterminated quoted text";
    return false;
}

bool ParseHexNumber(std::string_view text, int maxDigits, std::uint64_t& value) {
    if (text.empty() || text.size() > static_cast<std::size_t>(maxDigits)) return false;
    value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return false;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool ParseHexBytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    text = Trim(text);
    if (text.empty()) return true;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        if (item.size() != 2 || HexValue(item[0]) < 0 || HexValue(item[1]) < 0) return false;
        bytes += static_cast<char>(HexValue(item[0]) * 16 + HexValue(item[1]));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Parses the text after "name=" into a type and bytes; deletion is "-".
bool ParseValueData(std::string_view text, bool& remove, std::uint32_t& type, std::string& data, std::string& error) {
    remove = false;
    text = Trim(text);
    if (text == "-") {
        remove = true;
        return true;
    }
    if (!text.empty() && text.front() == '"') {
        const std::string line(text);
        std::size_t position = 0;
        if (!ParseQuoted(line, position, data, error)) return false;
        if (!Trim(std::string_view(line).substr(position)).empty()) {
            error = "text after the closing quote";
            return false;
        }
        type = SettingsType::String;
        return true;
    }
    std::uint64_t number = 0;
    if (text.substr(0, 6) == "dword:") {
        if (!ParseHexNumber(text.substr(6), 8, number)) {
            error = "dword needs 1 to 8 hexadecimal digits";
            return false;
        }
        type = SettingsType::Number;
        data = LittleEndianBytes(number, 4);
        return true;
    }
    if (text.substr(0, 6) == "qword:") {
        if (!ParseHexNumber(text.substr(6), 16, number)) {
            error = "qword needs 1 to 16 hexadecimal digits";
            return false;
        }
        type = SettingsType::Number64;
        data = LittleEndianBytes(number, 8);
        return true;
    }
    std::string_view bytes;
    if (text.substr(0, 4) == "hex:") {
        type = SettingsType::Binary;
        bytes = text.substr(4);
    } else if (text.substr(0, 4) == "hex(") {
        const std::size_t close = text.find("):");
        if (close == std::string_view::npos || !ParseHexNumber(text.substr(4, close - 4), 8, number)) {
            error = "hex(N): needs a hexadecimal type number";
            return false;
        }
        type = static_cast<std::uint32_t>(number);
        bytes = text.substr(close + 2);
    } else {
        error = "unknown value data";
        return false;
    }
    if (!ParseHexBytes(bytes, data)) {
        error = "hex bytes must be two hexadecimal digits each, separated by commas";
        return false;
    }
    return true;
}

// Splits "[HIVE\path]" into hive and path.
bool ParseKeyName(std::string_view name, SettingsHive& hive, std::string& path) {
    const std::size_t slash = name.find('\\');
    if (!ParseSettingsHiveName(name.substr(0, slash), hive)) return false;
    path = slash == std::string_view::npos ? std::string() : std::string(name.substr(slash + 1));
    return true;
}

}  // namespace

std::string QuoteSettingsText(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4];
            quoted += kHexDigits[byte & 15];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string FormatSettingsValueData(std::uint32_t type, const std::string& data) {
    if (type == SettingsType::String) return QuoteSettingsText(data);
    if (type == SettingsType::Number && data.size() == 4) return "dword:" + FixedHex(LittleEndian(data), 8);
    if (type == SettingsType::Number64 && data.size() == 8) return "qword:" + FixedHex(LittleEndian(data), 16);
    if (type == SettingsType::Binary) return "hex:" + HexBytes(data);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    return prefix + HexBytes(data);
}

std::uint32_t ExportSettingsKey(const SettingsKey& key, std::ostream& out) {
    out << '[' << key.FullName() << "]\n";
    SettingsValue value;
    for (std::uint32_t index = 0;; ++index) {
        const std::uint32_t result = key.EnumerateValue(index, value);
        if (result == SettingsResult::NoMoreItems) break;
        if (result != SettingsResult::Success) return result;
        out << (value.name.empty() ? std::string("@") : QuoteSettingsText(value.name)) << '='
            << FormatSettingsValueData(value.type, value.data) << '\n';
    }
    out << '\n';
    return out ? SettingsResult::Success : SettingsResult::RegistryIOFailed;
}

std::uint32_t ExportSettings(const SettingsKey& key, std::ostream& out) {
    out << kSettingsTextHeader << "\n\n";
    return ExportTree(key, out);
}

std::uint32_t ImportSettings(std::istream& in, std::string& error, SettingsImportMode mode) {
    error.clear();
    std::string line;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    std::unique_ptr<SettingsKey> key;
    const auto fail = [&](std::uint32_t code, const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return code;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A trailing backslash outside quotes continues hex data on the next line.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
            std::string next;
            if (!std::getline(in, next)) break;
            ++lineNumber;
            if (!next.empty() && next.back() == '\r') next.pop_back();
            line.pop_back();
            line += Trim(next);
        }
        const std::string_view text = Trim(line);
        if (!headerSeen) {
            if (text.empty()) continue;
            if (text != kSettingsTextHeader)
                return fail(SettingsResult::InvalidParameter,
                            std::string("the text must start with \"") + kSettingsTextHeader + "\"");
            headerSeen = true;
            continue;
        }
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            if (text.back() != ']') return fail(SettingsResult::InvalidParameter, "a key line must end with \"]\"");
            std::string_view name = text.substr(1, text.size() - 2);
            const bool remove = !name.empty() && name.front() == '-';
            if (remove) name.remove_prefix(1);
            SettingsHive hive;
            std::string path;
            if (!ParseKeyName(name, hive, path))
                return fail(SettingsResult::InvalidParameter, "unknown hive in \"" + std::string(name) + "\"");
            key.reset();
            std::uint32_t result = SettingsResult::Success;
            if (remove) {
                if (path.empty()) return fail(SettingsResult::InvalidParameter, "a whole hive cannot be deleted");
                result = SettingsKey::Root(hive).DeleteTree(path);
                if (result == SettingsResult::NotFound) result = SettingsResult::Success;
            } else {
                result = SettingsKey::Root(hive).Create(path, SettingsAccess::All, key);
            }
            if (result != SettingsResult::Success)
                return fail(result, "cannot " + std::string(remove ? "delete" : "create") + " key \"" +
                                        std::string(name) + "\" (error " + std::to_string(result) + ")");
            continue;
        }
        std::string name;
        std::size_t position = 0;
        const std::string entry(text);
        if (entry[0] == '@') {
            position = 1;
        } else if (entry[0] == '"') {
            std::string message;
            if (!ParseQuoted(entry, position, name, message)) return fail(SettingsResult::InvalidParameter, message);
        } else {
            return fail(SettingsResult::InvalidParameter, "expected a key in [...] or a value \"name\"=...");
        }
        const std::string_view rest = Trim(std::string_view(entry).substr(position));
        if (rest.empty() || rest.front() != '=')
            return fail(SettingsResult::InvalidParameter, "expected \"=\" after the value name");
        if (!key) return fail(SettingsResult::InvalidParameter, "a value before any key");
        bool remove = false;
        std::uint32_t type = SettingsType::None;
        std::string data;
        std::string message;
        if (!ParseValueData(rest.substr(1), remove, type, data, message))
            return fail(SettingsResult::InvalidParameter, message);
        SettingsValue existing;
        if (!remove && mode == SettingsImportMode::KeepExisting &&
            key->QueryValue(name, existing) == SettingsResult::Success)
            continue;
        std::uint32_t result = remove ? key->DeleteValue(name) : key->SetValue(name, type, data);
        if (remove && result == SettingsResult::NotFound) result = SettingsResult::Success;
        if (result != SettingsResult::Success)
            return fail(result, "cannot " + std::string(remove ? "delete" : "set") + " value " +
                                    QuoteSettingsText(name) + " (error " + std::to_string(result) + ")");
    }
    if (!headerSeen)
        return fail(SettingsResult::InvalidParameter,
                    std::string("the text must start with \"") + kSettingsTextHeader + "\"");
    return SettingsResult::Success;
}
