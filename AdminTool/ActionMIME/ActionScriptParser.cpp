#include "AdminTool/ActionMIME/ActionScriptParser.h"

#include <algorithm>

#include "Sharewell/Base/TextCompare.h"

namespace {

struct CommandEntry {
    const char* keyword;
    std::uint16_t major;
    std::uint16_t minor;
    std::uint16_t build;
};

// Searched in order: a keyword precedes the shorter keywords it begins with.
constexpr CommandEntry kCommands[] = {
    {"delete", 0, 0, 0},
    {"copy", 0, 0, 0},
    {"move", 0, 0, 0},
    {"regset64", 6, 0, 0},
    {"regdelete64", 6, 0, 0},
    {"script64", 6, 0, 0},
    {"regset", 0, 0, 0},
    {"regdelete", 0, 0, 0},
    {"patchel delete", 0, 0, 0},
    {"pause while", 0, 0, 0},
    {"enable gathering", 0, 0, 0},
    {"patchel close", 0, 0, 0},
    {"patchel restore", 0, 0, 0},
    {"browse to", 0, 0, 0},
    {"dos", 0, 0, 0},
    {"runhidden", 6, 0, 0},
    {"waithidden", 6, 0, 0},
    {"rundetached", 0, 0, 0},
    {"waitdetached", 0, 0, 0},
    {"run", 0, 0, 0},
    {"wait", 0, 0, 0},
    {"script", 0, 0, 0},
    {"open", 0, 0, 0},
    {"download now as", 6, 0, 0},
    {"download as", 6, 0, 0},
    {"download", 0, 0, 0},
    {"appendfile", 0, 0, 0},
    {"unsubscribe", 0, 0, 0},
    {"module delete", 0, 0, 0},
    {"module add", 0, 0, 0},
    {"module commit", 0, 0, 0},
    {"//", 0, 0, 0},
    {"site force evaluation", 0, 0, 0},
    {"site gather schedule publisher", 0, 0, 0},
    {"site gather schedule manual", 0, 0, 0},
    {"site gather schedule disable", 0, 0, 0},
    {"site gather schedule seconds", 0, 0, 0},
    {"continue if", 0, 0, 0},
    {"set clock", 0, 0, 0},
    {"restart", 0, 0, 0},
    {"shutdown", 0, 0, 0},
    {"action lock until", 0, 0, 0},
    {"action lock indefinite", 0, 0, 0},
    {"action unlock", 0, 0, 0},
    {"action requires restart", 0, 0, 0},
    {"action may require restart", 0, 0, 0},
    {"action requires login", 0, 0, 0},
    {"action parameter query", 0, 0, 0},
    {"setting delete", 0, 0, 0},
    {"setting", 0, 0, 0},
    {"administrator add", 0, 0, 0},
    {"administrator delete", 0, 0, 0},
    {"administrative rights enable", 0, 0, 0},
    {"administrative rights disable", 0, 0, 0},
    {"subscribe", 0, 0, 0},
    {"relay select", 0, 0, 0},
    {"archive now", 0, 0, 0},
    {"extract", 0, 0, 0},
    {"utility", 6, 0, 0},
    {"if", 6, 0, 0},
    {"elseif", 6, 0, 0},
    {"else", 6, 0, 0},
    {"endif", 6, 0, 0},
    {"parameter", 6, 0, 0},
    {"createfile until", 6, 0, 0},
    {"prefetch", 6, 0, 0},
    {"custom site subscribe", 6, 0, 0},
    {"custom site unsubscribe", 6, 0, 0},
    {"action uses wow64 redirection", 6, 0, 0},
    {"action launch preference low-priority", 6, 0, 0},
    {"action launch preference normal-priority", 6, 0, 0},
    {"notify client", 6, 0, 14},
};

ModuleVersion MakeVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t build) {
    ModuleVersion version;
    version.parts[0] = major;
    version.parts[1] = minor;
    version.parts[2] = build;
    version.parts[3] = 0;
    version.count = 4;
    return version;
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    const ConstData start(prefix);
    return text.size() >= start.size() && EqualsIgnoringCase(ConstData(text.data(), start.size()), start);
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\n' || c == '\r'; }

void DropLeadingWhitespace(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhitespace(text[i])) ++i;
    text.erase(0, i);
}

// The tokens of an argument text; quoted runs may hold whitespace, and the
// quotes are removed unless they are kept.
std::vector<std::string> Tokens(const std::string& text, bool keepQuotes) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size() && IsWhitespace(text[i])) ++i;
    while (i < text.size()) {
        std::string token;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                quoted = !quoted;
                if (keepQuotes) token += c;
                continue;
            }
            if (!quoted && IsWhitespace(c)) break;
            token += c;
        }
        tokens.push_back(token);
        if (i < text.size()) ++i;  // the whitespace that ended the token
    }
    return tokens;
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhitespace(text[begin])) ++begin;
    while (end > begin && IsWhitespace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The position after the line end at `at` (CR LF and LF CR are one end).
std::size_t AfterLineEnd(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    const char first = text[at];
    if (at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != first) {
        return at + 2;
    }
    return at + 1;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

void CheckDownloadName(const std::string& name, std::uint16_t line) {
    if (name.empty()) return;
    if (name.size() > 32 || name[0] == '.') throw DownloadNameError(line);
    for (char c : name) {
        if (!IsNameCharacter(c)) throw DownloadNameError(line);
    }
}

struct PendingDownload {
    std::string url;
    std::string name;
    std::string hashText = "sha1:null";
    std::string sizeText = "size:null";
    bool active = true;
};

void AddItem(const PendingDownload& pending, std::vector<ScriptDownloadItem>& items, std::uint16_t line) {
    CheckDownloadName(pending.name, line);
    ScriptDownloadItem item;
    item.url = Trim(pending.url);
    const std::size_t colon = pending.hashText.rfind(':');
    if (colon != std::string::npos) {
        item.hashAlgorithm = Trim(pending.hashText.substr(0, colon));
        item.hashValue = Trim(pending.hashText.substr(colon + 1));
        if (item.hashValue == "null") item.hashValue.clear();
    }
    if (pending.sizeText.rfind("size:", 0) == 0 && pending.sizeText != "size:null") {
        item.size = Trim(pending.sizeText.substr(5));
    }
    item.name = pending.name;
    item.active = pending.active;
    items.push_back(item);
}

bool IsDownloadOption(const std::string& token) { return token == "save" || token == "open" || token == "now"; }

void ScanContinueIf(const std::string& arguments, PendingDownload& pending, bool& wantHash, bool& wantSize) {
    const std::vector<std::string> tokens = Tokens(arguments, false);
    for (std::size_t i = 0; i < tokens.size() && (wantHash || wantSize); ++i) {
        std::string token = tokens[i];
        const std::size_t start = token.find_first_not_of("({");
        token = start == std::string::npos ? std::string() : token.substr(start);
        const bool hash = EqualsIgnoringCase(token, "sha1");
        const bool size = EqualsIgnoringCase(token, "size");
        if (!hash && !size) continue;
        std::size_t j = i + 1;
        while (j < tokens.size() && tokens[j] != "=" && !EqualsIgnoringCase(tokens[j], "is") &&
               !EqualsIgnoringCase(tokens[j], "equals")) {
            ++j;
        }
        if (j + 1 >= tokens.size()) break;
        std::string value = tokens[j + 1];
        while (!value.empty() && (value.back() == ')' || value.back() == '}')) value.pop_back();
        if (hash) {
            pending.hashText = "sha1:" + value;
            wantHash = false;
        } else {
            pending.sizeText = "size:" + value;
            wantSize = false;
        }
        i = j + 1;
    }
}

}  // namespace

ModuleVersion ZeroClientVersion() { return MakeVersion(0, 0, 0); }

bool IsZeroVersion(const ModuleVersion& version) {
    for (unsigned i = 0; i < version.count && i < 4; ++i) {
        if (version.parts[i] != 0) return false;
    }
    return true;
}

std::string VersionToText(const ModuleVersion& version) {
    std::string text;
    for (unsigned i = 0; i < version.count && i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(version.parts[i]);
    }
    return text;
}

ActionShellParser::ActionShellParser() : requiredVersion_(ZeroClientVersion()) {}

bool ActionShellParser::EvaluateCondition(const std::string&) { return true; }

bool ActionShellParser::ParseCommand(std::string& text) {
    if (text.empty()) return false;
    ++lineCounter_;
    std::size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n')) {
        ++start;
    }
    text.erase(0, start);
    const CommandEntry* command = nullptr;
    for (const CommandEntry& entry : kCommands) {
        if (StartsWithIgnoringCase(text, entry.keyword)) {
            command = &entry;
            break;
        }
    }
    if (command == nullptr) throw UnknownCommand(lineCounter_);
    keyword_ = command->keyword;
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
    const std::size_t keywordLength = keyword_.size();
    arguments_ = text.substr(keywordLength, lineEnd - keywordLength);
    if (!arguments_.empty() && arguments_[0] == ' ') arguments_.erase(0, 1);
    const ModuleVersion minimum = MakeVersion(command->major, command->minor, command->build);
    if (IsZeroVersion(requiredVersion_) || requiredVersion_.IsLessThan(minimum)) requiredVersion_ = minimum;
    if (keyword_ == "createfile until") {
        std::size_t next = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
        if (lineEnd < text.size() && text[lineEnd] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.erase(0, next);
    } else {
        text.erase(0, lineEnd < text.size() ? lineEnd + 1 : lineEnd);
        DropLeadingWhitespace(text);
    }
    return true;
}

bool ActionShellParser::HandleConditional(std::string& text, std::uint16_t& lineCounter, bool& isDownload) {
    isDownload = false;
    if (keyword_ == "download") {
        bool now = false;
        for (const std::string& token : Tokens(arguments_, false)) {
            if (!IsDownloadOption(token)) break;
            if (token == "now") now = true;
        }
        isDownload = !now;
    } else if (keyword_ == "download as" || keyword_ == "prefetch") {
        isDownload = true;
    }
    const bool enclosingActive = IsActiveBranch();
    if (keyword_ == "if") {
        const bool active = enclosingActive && EvaluateCondition(arguments_);
        stack_.push_back({active, active, false});
        return true;
    }
    if (keyword_ == "elseif" || keyword_ == "else" || keyword_ == "endif") {
        if (stack_.empty()) {
            if (keyword_ == "elseif") throw ElseifWithoutIf(lineCounter_);
            if (keyword_ == "else") throw ElseWithoutIf(lineCounter_);
            throw EndifWithoutIf(lineCounter_);
        }
        const Conditional top = stack_.back();
        if (keyword_ != "endif" && top.elseSeen) {
            if (keyword_ == "elseif") throw ElseifAfterElse(lineCounter_);
            throw ElseAfterElse(lineCounter_);
        }
        stack_.pop_back();
        const bool outer = IsActiveBranch();
        if (keyword_ == "elseif") {
            if (top.taken) {
                stack_.push_back({false, true, false});
            } else {
                const bool active = outer && EvaluateCondition(arguments_);
                stack_.push_back({active, active, false});
            }
        } else if (keyword_ == "else") {
            stack_.push_back({!top.taken && outer, top.taken, true});
        }
        return true;
    }
    if (enclosingActive) return false;
    if (keyword_ == "createfile until") SkipCreateFileBody(text, lineCounter);
    return true;
}

void ActionShellParser::SkipCreateFileBody(std::string& text, std::uint16_t& lineCounter) {
    const std::vector<std::string> tokens = Tokens(arguments_, true);
    if (tokens.empty() || tokens.front().empty()) throw MissingCreateFileDelimiter(lineCounter_);
    const std::size_t found = text.find(tokens.front());
    if (found == std::string::npos) throw MissingCreateFileEndDelimiter(lineCounter_);
    std::size_t position = 0;
    for (;;) {
        ++lineCounter;
        const std::size_t lineEnd = std::min(text.find_first_of("\r\n", position), text.size());
        if (found < lineEnd || lineEnd == text.size()) {
            text.erase(0, AfterLineEnd(text, lineEnd));
            return;
        }
        position = AfterLineEnd(text, lineEnd);
    }
}

bool ExtractDownloads(MirrorDownloadActionParser& parser, const std::string& script,
                      std::vector<ScriptDownloadItem>& items, ModuleVersion& requiredVersion) {
    items.clear();
    std::string text = script;
    PendingDownload pending;
    bool wantHash = false;
    bool wantSize = false;
    std::uint16_t bodyLines = 0;
    const auto flush = [&] {
        if (!pending.url.empty()) AddItem(pending, items, parser.GetLineCounter());
    };
    try {
        while (parser.ParseCommand(text)) {
            bool isDownload = false;
            const bool handled = parser.HandleConditional(text, bodyLines, isDownload);
            const std::string& keyword = parser.GetKeyword();
            if (isDownload) {
                flush();
                pending = PendingDownload();
                pending.active = parser.IsActiveBranch();
                wantHash = true;
                wantSize = true;
                const std::vector<std::string> tokens = Tokens(parser.GetArguments(), false);
                const auto token = [&tokens](std::size_t i) { return i < tokens.size() ? tokens[i] : std::string(); };
                if (keyword == "download as") {
                    pending.name = token(0);
                    pending.url = token(1);
                } else if (keyword == "prefetch") {
                    pending.name = token(0);
                    pending.hashText = token(1);
                    pending.sizeText = token(2);
                    pending.url = token(3);
                    if (pending.name.empty() || pending.hashText.empty() || pending.sizeText.empty() ||
                        pending.url.empty()) {
                        throw PrefetchCommandSyntaxError(parser.GetLineCounter());
                    }
                    AddItem(pending, items, parser.GetLineCounter());
                    pending = PendingDownload();
                } else {
                    std::size_t i = 0;
                    while (i < tokens.size() && IsDownloadOption(tokens[i])) ++i;
                    pending.url = token(i);
                }
            } else if (keyword == "continue if") {
                ScanContinueIf(parser.GetArguments(), pending, wantHash, wantSize);
            } else if (keyword == "parameter" && parser.IsActiveBranch()) {
                parser.OnParameter();
            } else if (keyword == "createfile until" && !handled) {
                parser.SkipCreateFileBody(text, bodyLines);
            }
        }
        flush();
    } catch (const ActionSyntaxError&) {
        throw;
    } catch (...) {
        throw ActionSyntaxError(parser.GetLineCounter());
    }
    requiredVersion = parser.GetRequiredVersion();
    return !items.empty();
}

std::uint16_t CountActionScriptLines(const std::string& script) {
    ActionShellParser parser;
    std::string text = script;
    std::uint16_t bodyLines = 0;
    while (parser.ParseCommand(text)) {
        if (parser.GetKeyword() == "createfile until") parser.SkipCreateFileBody(text, bodyLines);
    }
    return parser.GetLineCounter();
}
