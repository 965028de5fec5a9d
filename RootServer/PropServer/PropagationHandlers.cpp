// The five message handlers of the propagation server.

#include <cstdio>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/FileSets/TimeTable.h"
#include "RootServer/PropServer/CommitScript.h"
#include "RootServer/PropServer/PackageFiles.h"
#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationServer.h"
#include "RootServer/PropServer/SiteLock.h"
#include "RootServer/SiteDiffs/ArchivedVersions.h"
#include "RootServer/SiteDiffs/DirectoryDiffs.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileFlushes.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/URL/URLResolution.h"

namespace {

// A commit script that fails leaves a line in the critical log (the root
// server's log): what it says of itself, on one line. The script runs on
// after the reply, so nobody else hears of it.
CommitScriptEndHandler CommitScriptFailureLogger(const std::string& script, const std::string& site,
                                                 std::uint32_t version) {
    return [script, site, version](const CommitScriptEnd& end) {
        if (end.Succeeded()) return;
        std::string said;
        for (const char c : end.output) {
            if (c != '\n' && c != '\r') {
                said += c;
            } else if (!said.empty() && said.back() != ' ') {
                said += "; ";
            }
        }
        while (!said.empty() && (said.back() == ' ' || said.back() == ';')) said.pop_back();
        LogStream("critical") << "The commit script " << script << " of version " << version << " of " << site
                              << " ended with " << end.DescribeStatus() << (said.empty() ? "" : ": ") << said;
    };
}

constexpr std::size_t kDiffListLimit = 256;

FileLocation SiteEntry(const PropagationMessage& message, const char* name) {
    return FileLocation::FileLocationJoin(message.siteDirectory, name);
}

bool IsDirectory(const FileLocation& location) {
    const FileItem item = FileItem::FileItemAt(location);
    return item.IsFound() && item.IsDirectory();
}

void DeleteTreeIgnoringErrors(const FileLocation& location) {
    try {
        DeleteDirectoryTree(location);
    } catch (const DirectoryNotFoundError&) {
        // A missing directory is the usual case.
    } catch (...) {
        LogIgnoredFailure("Could not delete the folder " + location.GetSystemPath());
    }
}

const std::string kSetAsidePrefix = "__removed_";

// Renames "authorDir" and "tempNewVersion" to fresh names beginning with
// "__removed_"; returns those and the ones an earlier run left behind.
std::vector<FileLocation> SetAsideTransactionFolders(const FileLocation& siteDirectory) {
    std::vector<FileLocation> removed;
    for (DirectoryIterator entry(siteDirectory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsDirectory() && entry->GetName().rfind(kSetAsidePrefix, 0) == 0) {
            removed.push_back(entry->GetLocation());
        }
    }
    for (const char* name : {"authorDir", "tempNewVersion"}) {
        const FileLocation folder = FileLocation::FileLocationJoin(siteDirectory, name);
        if (!IsDirectory(folder)) continue;
        const FileLocation aside =
            FileLocation::FileLocationJoin(siteDirectory, (kSetAsidePrefix + MakeUniqueLeafName("set")).c_str());
        if (std::rename(folder.GetSystemPath().c_str(), aside.GetSystemPath().c_str()) == 0) {
            removed.push_back(aside);
        } else {
            DeleteTreeIgnoringErrors(folder);
        }
    }
    return removed;
}

// Sends the whole reply at once, so a failure halfway never leaves half a
// success reply behind.
void SendReply(DataReceiver& reply, const std::string& text) {
    reply.Receive(ConstData("Content-type: text/plain\n\n"));
    reply.Receive(ConstData(text));
    reply.End();
}

std::uint32_t CurrentSeconds() { return static_cast<std::uint32_t>(GetCurrentInstant().GetSeconds()); }

// The number of the version a CreateDiff or a commit makes.
std::uint32_t NewVersionNumber(const VersionsToDiff& versions, const PropagationMessage& message) {
    const std::uint32_t next = versions.found ? versions.last + 1 : 1;
    return std::max(next, message.minimumSiteVersion);
}

// Renames a complete directory into place; the target must not exist.
void MoveDirectoryNew(const FileLocation& source, const FileLocation& target) {
    if (FileItem::FileItemAt(target).IsFound()) throw FileFoundError(183);
    if (std::rename(source.GetSystemPath().c_str(), target.GetSystemPath().c_str()) != 0) {
        ThrowFileErrorFromErrno(errno, target);
    }
}

}  // namespace

void PropagationServer::HandleGetTokenAndLock(const PropagationMessage& message, DataReceiver& reply) {
    const DebugLineWriter debug = [this](std::string_view text) { WriteDebugLine(text); };
    WriteDebugLine("Handling GetTokenAndLock message...");
    const std::uint32_t now = CurrentSeconds();
    const FileLocation lockFile = SiteEntry(message, "lockfile");
    LockCreation lock = CreateLockFile(lockFile, now, debug);
    if (lock == LockCreation::Exists) {
        std::uint32_t stored = 0;
        int bytesRead = 0;
        ReadLockFile(lockFile, stored, bytesRead);
        WriteDebugLine(
            FormatToString("Checking for expired lock: lengthRead:%i, lockTime:%u, currentTime:%u, expirationTime:%u",
                           bytesRead, stored, now, now - kLockLifetime));
        if (bytesRead < 4 || stored > now + kLockFutureLimit) {
            throw AbortTransactionException(
                "\nERROR: Unable to acquire lock; lockfile corrupt.  Please manually remove \"lockfile\" from "
                "propagation server.");
        }
        if (stored < now - kLockLifetime) {
            WriteDebugLine("Removing expired lock and attempting to re-acquire lock.");
            ReleaseSiteLock(message.siteDirectory, stored, debug);
            lock = CreateLockFile(lockFile, now, debug);
        }
    }
    // A lock whose file could not be written is no lock: answered as one
    // held by someone else.
    if (lock != LockCreation::Created) {
        throw AbortTransactionException(
            "Unable to proceed because another user is currently propagating this site.  Please try again in a few "
            "minutes.");
    }
    // The last transaction's folders are renamed out of the way at once and
    // deleted once the client has its answer: deleting thousands of files
    // can take seconds.
    const std::vector<FileLocation> removed = SetAsideTransactionFolders(message.siteDirectory);
    WriteDebugLine("Finished handling GetTokenAndLock message, outputting results...");
    const char* granted =
        message.protocolVersion == kPropagationProtocolVersion ? "Lock granted, compression enabled" : "Lock granted";
    SendReply(reply, std::string(granted) + "\n" + FormatUnsignedDecimal(now));
    for (const FileLocation& folder : removed) DeleteTreeIgnoringErrors(folder);
}

void PropagationServer::HandleTransferSitePackage(const PropagationMessage& message, const FileLocation& messageFile,
                                                  DataReceiver& reply) {
    WriteDebugLine("Handling TransferSitePackage Message");
    CheckLockToken(message.token, message.siteDirectory, [this](std::string_view text) { WriteDebugLine(text); });
    const FileLocation authorDir = SiteEntry(message, "authorDir");
    EnsureDirectoryExists(authorDir);
    DeleteDirectoryContents(authorDir);
    WritePackageFiles(authorDir, message, messageFile);
    SendReply(reply, "Site Package Received\n");
    WriteDebugLine("Exiting HandleTransferSitePackageMessage");
}

void PropagationServer::HandleAbortTransaction(const PropagationMessage& message, DataReceiver& reply) {
    // The token is not compared first: a wrong one leaves the lock in place.
    // Released before the reply goes, so a client that locks again at once
    // finds the site free.
    ReleaseSiteLock(message.siteDirectory, message.token, [this](std::string_view text) { WriteDebugLine(text); });
    SendReply(reply, "");
}

void PropagationServer::HandleCreateDiff(const PropagationMessage& message, DataReceiver& reply) {
    WriteDebugLine("Handling Create Diff Message");
    CheckLockToken(message.token, message.siteDirectory, [this](std::string_view text) { WriteDebugLine(text); });
    const FileLocation archiveDir = SiteEntry(message, "archiveDir");
    const FileLocation newVersion = SiteEntry(message, "tempNewVersion");
    EnsureDirectoryExists(archiveDir);
    EnsureDirectoryExists(newVersion);
    // What an earlier CreateDiff of this transaction left (files of an
    // earlier package among them) must not become part of this version.
    DeleteDirectoryContents(newVersion);
    const VersionsToDiff versions =
        FindVersionsToDiff(archiveDir, message.siteFolderName.c_str(), message.daysToDiff, message.versionsToDiff);
    WriteDebugLine(
        FormatToString("Directory versions -- firstVersion: %u, lastVersion: %u", versions.first, versions.last));

    TimeTable times;
    const FileLocation authorDir = SiteEntry(message, "authorDir");
    for (DirectoryIterator entry(authorDir, "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (!entry->IsRegularFile() || IsBookkeepingName(ConstData(name))) continue;
        const FileLocation target = FileLocation::FileLocationJoin(newVersion, name.c_str());
        CopyFileReplacing(entry->GetLocation(), target);
        FileItem copy = FileItem::FileItemAt(target);
        copy.SetLastWriteTime(entry->GetLastWriteTime());
        copy.ApplyLastWriteTime();
        times.Add(name, FormatInstant(entry->GetLastWriteTime(), 0));
    }
    WriteDebugLine("Calling createfilesetanddiffs...");
    CreateFileSetAndDiffs(newVersion, archiveDir, message.siteFolderName.c_str(), versions.first, versions.last, times);

    const std::uint32_t number = NewVersionNumber(versions, message);
    const std::string versionURL =
        ResolveURL(ConstData(message.siteFolderName + "_" + FormatUnsignedDecimal(number) + "/"),
                   ConstData(message.gatherLocation));
    FileListHeader header;
    header.version = number;
    header.fullSiteURL = ResolveURL(ConstData("__fullsite"), ConstData(versionURL));
    const FileItem fullSite = FileItem::FileItemAt(FileLocation::FileLocationJoin(newVersion, "__fullsite"));
    header.fullSiteURLSize = fullSite.IsFound() ? static_cast<std::uint32_t>(fullSite.GetSize()) : 0;
    if (versions.first != 0) {
        for (std::uint64_t version = std::uint64_t{number} - 1; version >= versions.first && version > 0; --version) {
            const std::string name = "__diffsite" + FormatUnsignedDecimal(version);
            header.siteDiffList +=
                FileItem::FileItemAt(FileLocation::FileLocationJoin(newVersion, name.c_str())).IsFound() ? '1' : '0';
        }
    }
    if (header.siteDiffList.size() > kDiffListLimit) throw DataOverflow();
    if (!header.siteDiffList.empty())
        header.siteDiffBaseURL = ResolveURL(ConstData("__diffsite"), ConstData(versionURL));

    std::string listing;
    StringReceiver listingText(listing);
    FileListWriter writer(listingText);
    writer.Begin(header);
    writer.End();
    SendReply(reply, "Directory Listing Created\n" + listing);
    WriteDebugLine("Exiting HandleCreateDiffMessage");
}

void PropagationServer::HandleCommitToServer(const PropagationMessage& message, const FileLocation& messageFile,
                                             DataReceiver& reply) {
    const DebugLineWriter debug = [this](std::string_view text) { WriteDebugLine(text); };
    WriteDebugLine("Handling CommitToPatchelServer Message");
    CheckLockToken(message.token, message.siteDirectory, debug);
    WriteDebugLine("Writing out signed directory listings...");
    const FileLocation newVersion = SiteEntry(message, "tempNewVersion");
    if (!IsDirectory(newVersion)) {
        throw ExceptionPL("Unable to find temp version directory during CommitToPatchelServer.");
    }
    WritePackageFiles(newVersion, message, messageFile);
    WriteDebugLine("Finished writing out signed directory listings...");

    const FileLocation archiveDir = SiteEntry(message, "archiveDir");
    EnsureDirectoryExists(archiveDir);
    const VersionsToDiff versions =
        FindVersionsToDiff(archiveDir, message.siteFolderName.c_str(), message.daysToDiff, message.versionsToDiff);
    const std::uint32_t number = NewVersionNumber(versions, message);
    const FileLocation versionDir = MakeVersionDirectoryPath(archiveDir, message.siteFolderName.c_str(), number);
    WriteDebugLine("About to commit version directory " + versionDir.str());
    // The version reaches the disk whole (its own files, flushed side by
    // side) before it takes its name, and the name before the commit is
    // answered.
    FlushFolderTree(newVersion);
    MoveDirectoryNew(newVersion, versionDir);
    FlushFolderEntries(archiveDir);

    if (!message.commitScriptPath.IsEmpty()) {
        const EnvironmentAdditions environment = {
            {"VNPROPSERVER_SITE_TAG", message.siteFolderName},
            {"VNPROPSERVER_SITE_URL", message.siteURL},
            {"VNPROPSERVER_ARCHIVE_DIR", archiveDir.GetSystemPath()},
            {"VNPROPSERVER_NEWVERSION_DIR", versionDir.GetSystemPath()},
            {"VNPROPSERVER_NEWVERSION_NUMBER", FormatUnsignedDecimal(number)},
            {"VNPROPSERVER_MAXARCHIVESITES", FormatUnsignedDecimal(message.archiveLimit)},
        };
        WriteDebugLine("Full path of commit script: " + message.commitScriptPath.str() + ".");
        if (!RunCommitScript(
                message.commitScriptPath, environment,
                CommitScriptFailureLogger(message.commitScriptPath.GetSystemPath(), message.siteFolderName, number))) {
            throw AbortTransactionException("Unable to launch commit script.");
        }
    } else {
        WriteDebugLine("No commit script found during HandleCommitToPatchelServer.");
    }
    if (message.archiveLimit != 0) {
        PruneArchivedVersions(archiveDir, (message.siteFolderName + "_").c_str(), number, message.archiveLimit);
    }
    ReleaseSiteLock(message.siteDirectory, message.token, debug);
    SendReply(reply, "New version committed\n" + FormatUnsignedDecimal(number));
    WriteDebugLine("Exiting HandleCommitToServerMessage...");
}
