#pragma once
// Reading action scripts without running them: the commands line by line,
// the if/elseif/else/endif structure, the lowest agent version that runs the
// script, the number of command lines, and the files the script downloads
// (which the root server is then asked to mirror). Every condition counts as
// true, so a download in an else branch is collected as inactive.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/ModuleVersion.h"

// A script the parser cannot read; the line is the number of commands read
// when the error was found.
class ActionSyntaxError : public DebuggableException {
public:
    explicit ActionSyntaxError(std::uint16_t line) : line_(line) {}
    std::uint16_t GetLine() const { return line_; }

private:
    std::uint16_t line_;
};

#define VNT_ACTION_SYNTAX_ERROR(Name)                                  \
    class Name : public ActionSyntaxError {                            \
    public:                                                            \
        explicit Name(std::uint16_t line) : ActionSyntaxError(line) {} \
    }
VNT_ACTION_SYNTAX_ERROR(UnknownCommand);
VNT_ACTION_SYNTAX_ERROR(ElseifWithoutIf);
VNT_ACTION_SYNTAX_ERROR(ElseWithoutIf);
VNT_ACTION_SYNTAX_ERROR(EndifWithoutIf);
VNT_ACTION_SYNTAX_ERROR(ElseifAfterElse);
VNT_ACTION_SYNTAX_ERROR(ElseAfterElse);
VNT_ACTION_SYNTAX_ERROR(MissingCreateFileDelimiter);
VNT_ACTION_SYNTAX_ERROR(MissingCreateFileEndDelimiter);
VNT_ACTION_SYNTAX_ERROR(PrefetchCommandSyntaxError);
VNT_ACTION_SYNTAX_ERROR(DownloadNameError);
#undef VNT_ACTION_SYNTAX_ERROR

// 0.0.0.0 with four components.
ModuleVersion ZeroClientVersion();
// The components in decimal joined by "." (as many as the version has).
std::string VersionToText(const ModuleVersion& version);
bool IsZeroVersion(const ModuleVersion& version);

class ActionShellParser {
public:
    ActionShellParser();
    virtual ~ActionShellParser() = default;

    // Reads the next command from the front of the text and removes it;
    // false when the text is empty. UnknownCommand for a line no command
    // begins.
    bool ParseCommand(std::string& text);
    // Applies the current command to the conditional stack: true when the
    // command was structural or stands in a branch that does not run (a
    // skipped createfile body is removed from the text). Sets isDownload for
    // a command that downloads.
    bool HandleConditional(std::string& text, std::uint16_t& lineCounter, bool& isDownload);
    // Removes the body of the current "createfile until" command.
    void SkipCreateFileBody(std::string& text, std::uint16_t& lineCounter);

    const std::string& GetKeyword() const { return keyword_; }
    const std::string& GetArguments() const { return arguments_; }
    std::uint16_t GetLineCounter() const { return lineCounter_; }
    std::uint16_t& MutableLineCounter() { return lineCounter_; }
    const ModuleVersion& GetRequiredVersion() const { return requiredVersion_; }
    // Whether the innermost open branch runs (true outside any block).
    bool IsActiveBranch() const { return stack_.empty() || stack_.back().active; }

    virtual bool EvaluateCondition(const std::string& condition);

private:
    struct Conditional {
        bool active;
        bool taken;
        bool elseSeen;
    };

    std::uint16_t lineCounter_ = 0;
    std::string keyword_;
    std::string arguments_;
    ModuleVersion requiredVersion_;
    std::vector<Conditional> stack_;
};

// One file a script downloads.
struct ScriptDownloadItem {
    std::string url;
    std::string hashAlgorithm;
    std::string hashValue;  // empty when unknown
    std::string size;       // empty when unknown
    std::string name;
    bool active = true;
};

class MirrorDownloadActionParser : public ActionShellParser {
public:
    virtual void OnParameter() {}
};

// Fills the list with the script's downloads (true when there is one) and
// sets the version the script needs. Every failure is an ActionSyntaxError.
bool ExtractDownloads(MirrorDownloadActionParser& parser, const std::string& script,
                      std::vector<ScriptDownloadItem>& items, ModuleVersion& requiredVersion);
// The number of commands of the script; createfile bodies are not counted.
std::uint16_t CountActionScriptLines(const std::string& script);
