#include "Tools/FileInspector/FileInspector.h"

#include "Tools/FileInspector/FileCommands.h"
#include "Tools/FileInspector/MIMEStructure.h"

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

namespace {

int Usage(std::ostream& err, const std::string& complaint) {
    err << "vntfile: " << complaint << "\n" << FileInspectorUsage();
    return 2;
}

}  // namespace

int RunFileInspector(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) return Usage(err, "no command given");
    const std::string& command = arguments[0];
    const std::vector<std::string> operands(arguments.begin() + 1, arguments.end());
    if (command == "help" || command == "--help" || command == "-h") {
        out << FileInspectorUsage();
        return 0;
    }
    if (command == "pack") {
        if (operands.size() == 3 && operands[0] == "--stored") {
            return PackFile(operands[1], operands[2], PackMode::Stored, out, err);
        }
        if (operands.size() == 2 && operands[0].rfind("--", 0) != 0) {
            return PackFile(operands[0], operands[1], PackMode::Deflated, out, err);
        }
        return Usage(err, "pack takes [--stored] IN OUT");
    }
    if (command == "unpack") {
        if (operands.size() != 2) return Usage(err, "unpack takes IN OUT");
        return UnpackFile(operands[0], operands[1], out, err);
    }
    if (command == "info") {
        if (operands.size() != 1) return Usage(err, "info takes one FILE");
        return ShowCompressedFileInfo(operands[0], out, err);
    }
    if (command == "mime") {
        if (operands.size() != 1) return Usage(err, "mime takes one FILE");
        return ShowMIMEStructure(operands[0], out, err);
    }
    return Usage(err, "unknown command \"" + command + "\"");
}
