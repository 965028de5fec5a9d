/*
 * Keeps each remote database's password in a libpq password file of its own. The path is computed
 * from the database name, so no index has to be kept in step. Storing escapes the password and
 * reading undoes the same escapes, so the two must change together. A missing file is an ordinary
 * case for reading and deleting.
 */
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

std::string PasswordFolder() { return DataDirectory() + "/VNTReports/RemoteDatabasePasswords"; }

void MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw ExceptionPL("The folder " + path + " for the databases' passwords could not be made.");
    // A folder made earlier with other rights is closed to everyone else too.
    if (chmod(path.c_str(), 0700) != 0)
        throw ExceptionPL("The folder " + path + " for the databases' passwords could not be closed to others.");
}

// libpq's escapes: "\" before every ":" and "\".
std::string EscapePasswordField(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // The password a:b\c is written as a\:b\\c.
        if (c == ':' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string RemoteDatabasePasswordFile(const std::string& databaseName) {
    static const char hex[] = "0123456789abcdef";
    std::string leaf;
    for (const char c : databaseName) {
        // Only A to Z are folded; other bytes stay as they are. "Sales" gives 73616c6573.pgpass.
        // The unsigned type keeps bytes above 127 from becoming negative indexes into hex.
        const auto byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        leaf += hex[byte >> 4];
        leaf += hex[byte & 15];
    }
    return PasswordFolder() + "/" + leaf + ".pgpass";
}

bool HasRemoteDatabasePassword(const std::string& databaseName) {
    struct stat status {};
    return stat(RemoteDatabasePasswordFile(databaseName).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void StoreRemoteDatabasePassword(const std::string& databaseName, const std::string& password) {
    // The length 3 puts the NUL itself into the set of characters searched for.
    if (password.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw ExceptionPL("A database password cannot hold a line break.");
    const std::string data = DataDirectory();
    // mkdir makes one level at a time, so the parents come first.
    for (const std::string& folder : {data, data + "/VNTReports"}) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw ExceptionPL("The folder " + folder + " could not be made.");
    }
    MakePrivateFolder(PasswordFolder());
    // The four stars match any host, port, database and user.
    const std::string line = "*:*:*:*:" + EscapePasswordField(password) + "\n";
    ReplaceFileContents(FileLocation(RemoteDatabasePasswordFile(databaseName)), ConstData(line), 0600);
}

std::optional<std::string> ReadRemoteDatabasePassword(const std::string& databaseName) {
    if (!HasRemoteDatabasePassword(databaseName)) return std::nullopt;
    const std::string text = ReadFileToString(FileLocation(RemoteDatabasePasswordFile(databaseName)));
    // The fifth field, its escapes undone.
    std::string password;
    // Counts the unescaped colons passed; 4 means the password has begun. From *:*:*:*:a\:b the
    // result is a:b. Within the password a bare colon is kept as text.
    int field = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (field == 4) password += text[i + 1];
            ++i;
        } else if (text[i] == ':' && field < 4) {
            ++field;
        } else if (field == 4) {
            password += text[i];
        }
    }
    return password;
}

void DeleteRemoteDatabasePassword(const std::string& databaseName) {
    const std::string path = RemoteDatabasePasswordFile(databaseName);
    // A file that is already gone is what the caller wanted.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw ExceptionPL("The password file of the database " + databaseName + " could not be removed.");
}
