// vntreg: reads and changes the settings store from the command line.
//
//   vntreg get KEY NAME                 print one value's data
//   vntreg set KEY NAME TYPE [DATA...]  set a value, creating the key when missing
//   vntreg delete KEY [NAME]            delete a value, or the key with everything below it
//   vntreg list KEY                     print the subkeys and values of a key
//   vntreg import [--keep] FILE|-       apply a text export; --keep leaves the
//                                       values already set as they are
//   vntreg export KEY [FILE|-]          write the key and everything below it as text
//
// KEY starts with the hive (HKLM, HKCU or their long names); "\" or "/"
// separate its parts. An empty NAME is the key's default value. Exit status:
// 0 done, 1 failed (missing key or value, store error), 2 usage error.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/SettingsStore/SettingsStore.h"
#include "Sharewell/SettingsStore/SettingsText.h"

namespace {

const char kUsage[] =
    "usage: vntreg get KEY NAME\n"
    "       vntreg set KEY NAME TYPE [DATA...]\n"
    "       vntreg delete KEY [NAME]\n"
    "       vntreg list KEY\n"
    "       vntreg import [--keep] FILE|-   (--keep: values already set stay)\n"
    "       vntreg export KEY [FILE|-]\n"
    "KEY:  HKLM\\path or HKCU\\path (\"/\" also separates; long hive names work too)\n"
    "NAME: a value name; \"\" is the key's default value\n"
    "TYPE: REG_SZ (one DATA text), REG_EXPAND_SZ (one text), REG_DWORD (one number),\n"
    "      REG_QWORD (one number), REG_BINARY (hex bytes, e.g. 0a1b or 0a,1b),\n"
    "      REG_MULTI_SZ (one DATA per text); numbers are decimal or 0x-hexadecimal\n";

constexpr int kFailed = 1;

struct KeyName {
    SettingsHive hive = SettingsHive::LocalMachine;
    std::string path;
    std::string text;  // as given, for messages
};

KeyName ParseKey(const std::string& text) {
    KeyName key;
    key.text = text;
    std::string normal = text;
    for (char& c : normal)
        if (c == '/') c = '\\';
    const std::size_t slash = normal.find('\\');
    if (!ParseSettingsHiveName(normal.substr(0, slash), key.hive))
        throw UsageError("KEY must start with HKLM or HKCU: \"" + text + "\"");
    key.path = slash == std::string::npos ? std::string() : normal.substr(slash + 1);
    return key;
}

int Fail(const std::string& what, std::uint32_t code) {
    const char* meaning = code == SettingsResult::NotFound       ? "not found"
                          : code == SettingsResult::AccessDenied ? "access denied"
                          : code == SettingsResult::KeyDeleted   ? "key deleted"
                          : code == SettingsResult::Busy         ? "store busy"
                                                                 : "store error";
    std::cerr << "vntreg: " << what << ": " << meaning << " (error " << code << ")\n";
    return kFailed;
}

std::uint64_t ParseNumber(const std::string& text, std::uint64_t maximum) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        throw UsageError("not a number: \"" + text + "\"");
    errno = 0;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value > maximum) throw UsageError("not a number in range: \"" + text + "\"");
    return value;
}

std::string LittleEndian(std::uint64_t value, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i, value >>= 8) bytes += static_cast<char>(value & 0xFF);
    return bytes;
}

std::string ParseHexArguments(const std::vector<std::string>& arguments) {
    std::string digits;
    for (const std::string& argument : arguments)
        for (char c : argument)
            if (c != ',' && c != ' ') digits += c;
    if (digits.size() % 2 != 0) throw UsageError("REG_BINARY data needs two hexadecimal digits per byte");
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const std::string pair = digits.substr(i, 2);
        char* end = nullptr;
        const unsigned long byte = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0' || pair.find_first_of("+- xX") != std::string::npos)
            throw UsageError("not a hexadecimal byte: \"" + pair + "\"");
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

void ParseTypedData(const std::string& typeText, const std::vector<std::string>& data, std::uint32_t& type,
                    std::string& bytes) {
    std::string name = typeText;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("REG_", 0) != 0) name = "REG_" + name;
    const auto one = [&]() -> const std::string& {
        if (data.size() != 1) throw UsageError(name + " takes exactly one DATA argument");
        return data[0];
    };
    if (name == "REG_SZ" || name == "REG_EXPAND_SZ") {
        type = name == "REG_SZ" ? SettingsType::String : SettingsType::ExpandString;
        bytes = one();
    } else if (name == "REG_DWORD") {
        type = SettingsType::Number;
        bytes = LittleEndian(ParseNumber(one(), 0xFFFFFFFFULL), 4);
    } else if (name == "REG_QWORD") {
        type = SettingsType::Number64;
        bytes = LittleEndian(ParseNumber(one(), ~0ULL), 8);
    } else if (name == "REG_BINARY") {
        type = SettingsType::Binary;
        bytes = ParseHexArguments(data);
    } else if (name == "REG_MULTI_SZ") {
        type = SettingsType::MultiString;
        bytes.clear();
        for (const std::string& text : data) {
            if (text.empty()) throw UsageError("REG_MULTI_SZ texts cannot be empty");
            bytes += text;
            bytes += '\0';
        }
        bytes += '\0';
    } else {
        throw UsageError("unknown TYPE \"" + typeText + "\"");
    }
}

std::uint64_t LittleEndianValue(const std::string& data) {
    std::uint64_t value = 0;
    for (std::size_t i = data.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// A value's data as "get" prints it.
std::string PlainData(const SettingsValue& value) {
    switch (value.type) {
        case SettingsType::String:
        case SettingsType::ExpandString: {
            std::string text = value.data;
            if (!text.empty() && text.back() == '\0') text.pop_back();
            return text + "\n";
        }
        case SettingsType::Number:
        case SettingsType::Number64:
            if (value.data.size() == (value.type == SettingsType::Number ? 4u : 8u))
                return std::to_string(LittleEndianValue(value.data)) + "\n";
            break;
        case SettingsType::MultiString: {
            std::string lines;
            std::size_t start = 0;
            while (start < value.data.size()) {
                const std::size_t end = value.data.find('\0', start);
                const std::string text = value.data.substr(start, end == std::string::npos ? end : end - start);
                if (text.empty()) break;
                lines += text + "\n";
                if (end == std::string::npos) break;
                start = end + 1;
            }
            return lines;
        }
        default: break;
    }
    std::string text = FormatSettingsValueData(value.type, value.data);
    return text.substr(text.find(':') + 1) + "\n";
}

const char* TypeName(std::uint32_t type) {
    switch (type) {
        case SettingsType::String: return "REG_SZ";
        case SettingsType::ExpandString: return "REG_EXPAND_SZ";
        case SettingsType::Binary: return "REG_BINARY";
        case SettingsType::Number: return "REG_DWORD";
        case SettingsType::MultiString: return "REG_MULTI_SZ";
        case SettingsType::Number64: return "REG_QWORD";
        default: return "REG_NONE";
    }
}

int Get(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) throw UsageError("get takes KEY and NAME");
    const KeyName name = ParseKey(arguments[0]);
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(name.hive).Open(name.path, SettingsAccess::Read, key);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    SettingsValue value;
    result = key->QueryValue(arguments[1], value);
    if (result != SettingsResult::Success) return Fail(name.text + " value \"" + arguments[1] + "\"", result);
    std::cout << PlainData(value);
    return 0;
}

int Set(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3) throw UsageError("set takes KEY, NAME, TYPE and DATA");
    const KeyName name = ParseKey(arguments[0]);
    std::uint32_t type = SettingsType::None;
    std::string bytes;
    ParseTypedData(arguments[2], std::vector<std::string>(arguments.begin() + 3, arguments.end()), type, bytes);
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(name.hive).Create(name.path, SettingsAccess::All, key);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    result = key->SetValue(arguments[1], type, bytes);
    if (result != SettingsResult::Success) return Fail(name.text + " value \"" + arguments[1] + "\"", result);
    return 0;
}

int Delete(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) throw UsageError("delete takes KEY and an optional NAME");
    const KeyName name = ParseKey(arguments[0]);
    if (arguments.size() == 1) {
        if (name.path.empty()) throw UsageError("a whole hive cannot be deleted");
        const std::uint32_t result = SettingsKey::Root(name.hive).DeleteTree(name.path);
        return result == SettingsResult::Success ? 0 : Fail(name.text, result);
    }
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(name.hive).Open(name.path, SettingsAccess::All, key);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    result = key->DeleteValue(arguments[1]);
    return result == SettingsResult::Success ? 0 : Fail(name.text + " value \"" + arguments[1] + "\"", result);
}

int List(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) throw UsageError("list takes KEY");
    const KeyName name = ParseKey(arguments[0]);
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(name.hive).Open(name.path, SettingsAccess::Read, key);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    std::ostringstream out;
    SettingsSubKey entry;
    for (std::uint32_t index = 0; (result = key->EnumerateSubKey(index, entry)) == SettingsResult::Success; ++index)
        out << entry.name << "\\\n";
    if (result != SettingsResult::NoMoreItems) return Fail(name.text, result);
    SettingsValue value;
    for (std::uint32_t index = 0; (result = key->EnumerateValue(index, value)) == SettingsResult::Success; ++index) {
        out << (value.name.empty() ? std::string("@") : QuoteSettingsText(value.name)) << ' ' << TypeName(value.type)
            << ' ' << FormatSettingsValueData(value.type, value.data) << '\n';
    }
    if (result != SettingsResult::NoMoreItems) return Fail(name.text, result);
    std::cout << out.str();
    return 0;
}

int Import(std::vector<std::string> arguments) {
    SettingsImportMode mode = SettingsImportMode::Replace;
    if (!arguments.empty() && arguments[0] == "--keep") {
        mode = SettingsImportMode::KeepExisting;
        arguments.erase(arguments.begin());
    }
    if (arguments.size() != 1) throw UsageError("import takes FILE or -");
    std::ifstream file;
    std::istream* in = &std::cin;
    if (arguments[0] != "-") {
        file.open(arguments[0], std::ios::binary);
        if (!file) {
            std::cerr << "vntreg: cannot open \"" << arguments[0] << "\": " << std::strerror(errno) << '\n';
            return kFailed;
        }
        in = &file;
    }
    std::string error;
    const std::uint32_t result = ImportSettings(*in, error, mode);
    if (result != SettingsResult::Success) {
        std::cerr << "vntreg: " << (arguments[0] == "-" ? std::string("standard input") : arguments[0]) << ": " << error
                  << '\n';
        return kFailed;
    }
    return 0;
}

int Export(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) throw UsageError("export takes KEY and an optional FILE or -");
    const KeyName name = ParseKey(arguments[0]);
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(name.hive).Open(name.path, SettingsAccess::Read, key);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    std::ostringstream text;
    result = ExportSettings(*key, text);
    if (result != SettingsResult::Success) return Fail(name.text, result);
    if (arguments.size() == 1 || arguments[1] == "-") {
        std::cout << text.str();
        return 0;
    }
    std::ofstream file(arguments[1], std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
        std::cerr << "vntreg: cannot write \"" << arguments[1] << "\": " << std::strerror(errno) << '\n';
        return kFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntreg", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   [](std::vector<std::string> arguments) {
                       if (arguments.empty()) throw UsageError("a command is needed");
                       if (arguments[0] == "help") {
                           std::cout << kUsage;
                           return 0;
                       }
                       const std::string command = arguments[0];
                       arguments.erase(arguments.begin());
                       if (command == "get") return Get(arguments);
                       if (command == "set") return Set(arguments);
                       if (command == "delete") return Delete(arguments);
                       if (command == "list") return List(arguments);
                       if (command == "import") return Import(arguments);
                       if (command == "export") return Export(arguments);
                       throw UsageError("unknown command \"" + command + "\"");
                   });
}
