/*
 * Chooses a command by the first argument, checks its operands and hands them to the function that
 * does the work, whose return value becomes the exit code. A wrong command line is signalled by
 * throwing UsageError inside the lambda; RunTool turns that into the usage text on err and exit
 * code 2. Operand counts are checked before any command function is called, so a badly formed line
 * never touches a file.
 */
#include "Tools/FileInspector/FileInspector.h"

#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Tools/FileInspector/FileCommands.h"
#include "Tools/FileInspector/MIMEStructure.h"

// Serves both the help command, on out, and RunTool's complaint about a wrong command line, on
// err. The tests compare parts of it literally.
const char* FileInspectorUsage() {
    return "Usage:\n"
           "  vntfile pack [--stored] IN OUT  write IN as a compressed file OUT (deflated,\n"
           "                                  or stored with --stored)\n"
           "  vntfile unpack IN OUT           write the payload of the compressed file IN\n"
           "                                  to OUT, checking its checksum\n"
           "  vntfile info FILE               show a compressed file's tag, checksums and\n"
           "                                  sizes\n"
           "  vntfile mime FILE               show the structure of a MIME message (plain\n"
           "                                  or compressed): header fields, parts, their\n"
           "                                  content types and sizes\n"
           "  vntfile help                    show this text\n"
           "Exit code: 0 success, 1 the command failed, 2 the command line is wrong.\n";
}

int RunFileInspector(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"vntfile", FileInspectorUsage()}, arguments, out, err, [&](const std::vector<std::string>& given) {
        // Must stay ahead of given[0] and given.begin() + 1, which are not valid on an empty
        // vector.
        if (given.empty()) throw UsageError("no command given");
        const std::string& command = given[0];
        const std::vector<std::string> operands(given.begin() + 1, given.end());
        if (command == "help") {
            out << FileInspectorUsage();
            return 0;
        }
        if (command == "pack") {
            // Pack alone has a flag, so it alone goes through CommandLine, which rejects unknown
            // flags such as --fast. The other commands count their raw operands, and a word
            // starting with dashes is a file name to them.
            const CommandLine line(operands, CommandLineGrammar{.flags = {"--stored"}});
            if (line.Operands().size() != 2) throw UsageError("pack takes [--stored] IN OUT");
            return PackFile(line.Operands()[0], line.Operands()[1],
                            line.Has("--stored") ? PackMode::Stored : PackMode::Deflated, out, err);
        }
        if (command == "unpack") {
            if (operands.size() != 2) throw UsageError("unpack takes IN OUT");
            return UnpackFile(operands[0], operands[1], out, err);
        }
        if (command == "info") {
            if (operands.size() != 1) throw UsageError("info takes one FILE");
            return ShowCompressedFileInfo(operands[0], out, err);
        }
        if (command == "mime") {
            if (operands.size() != 1) throw UsageError("mime takes one FILE");
            return ShowMIMEStructure(operands[0], out, err);
        }
        throw UsageError("unknown command \"" + command + "\"");
    });
}
