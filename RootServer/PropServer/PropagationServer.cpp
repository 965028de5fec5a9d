/*
 * Takes one posted propagation message through to its reply. ServePropagation copies the body into
 * a temporary file, and DispatchPropagationMessage loads the mastheads, reads the message, chooses
 * the site and calls the handler for its type. Failures travel as exceptions up to
 * ServePropagation, which turns them into an AbortTransaction reply; a handler's failure first
 * releases the site lock on its way. The functions that describe a failure rethrow the current
 * exception to learn its type, so they work only inside a catch block.
 */
#include "RootServer/PropServer/PropagationServer.h"

#include <algorithm>
#include <array>

#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationSiteChoice.h"
#include "RootServer/PropServer/SiteLock.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Trust/MastheadCollection.h"

namespace {

constexpr std::size_t kBodyChunk = 4098;

void Write(DataReceiver& reply, std::string_view text) { reply.Receive(ConstData(text)); }

// Why a refused signer was refused, where the reply does not say it; empty
// otherwise. Called while the failure is being handled.
std::string DescribeRefusalReason() {
    // Rethrows the exception being handled in order to sort it by type. With none in flight, the
    // bare throw would end the process.
    try {
        throw;
    } catch (const MasterActionSiteNeedsAdministrator& refusal) {
        return refusal.what();
    } catch (...) {
        return std::string();
    }
}

}  // namespace

PropagationServer::PropagationServer(PropagationServerSettings settings)
    : settings_(std::move(settings)), debug_(settings_.debugOut, settings_.debugOutSizeLimit) {
    WriteDebugLine("Config directory path: " + settings_.configDirectory.str());
}

// Ends the reply but does not begin it, so the caller must have called Begin. The body is the word
// AbortTransaction on a line of its own, then the text.
void SendAbortTransactionReply(DataReceiver& reply, const std::string& text) {
    Write(reply, "Content-type: text/plain\n\n");
    Write(reply, "AbortTransaction");
    Write(reply, "\n");
    Write(reply, text);
    reply.End();
}

// Handlers are tried from top to bottom, so the particular types must stay above std::exception,
// which would otherwise take those derived from it and send their own text instead.
std::string DescribePropagationFailure() {
    try {
        throw;
    } catch (const NotAPropagationMessage&) {
        return "Invalid propagation message.";
    } catch (const CouldNotReadMessage& error) {
        return std::string("Unable to read propagation message in compressed or uncompressed format:\n") + error.what();
    } catch (const IncompatiblePropagationProtocolVersion& error) {
        return "Client/server protocol version mismatch: client speaks version " + error.GetClientVersion() +
               " and server speaks version " + error.GetServerVersion() + ".";
    } catch (const NoVerifiedSignature&) {
        return "Could not verify signature on propagation message.";
    } catch (const NoAuthorizedSignature&) {
        return "Unauthorized signature on propagation message.";
    } catch (const MastheadDoesNotExistException&) {
        return "No masthead matching the site name was found.";
    } catch (const FilePermissionError&) {
        return "File Permission Error";
    } catch (const FileStartingBytesNotRecognized&) {
        return "Uncompressed file received where compressed file expected.";
    } catch (const FormatError&) {
        return "Compressed file contained format errors.";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unhandled exception in propagation server.";
    }
}

void PropagationServer::ServePropagation(const PropagationRequest& request) {
    DataReceiver& reply = request.reply;
    reply.Begin();
    // The method may be null, which counts as not being a POST. A POST with a length of zero or
    // less gets the same answer.
    const bool post = request.method != nullptr && EqualsIgnoringCase(ConstData(request.method), ConstData("POST"));
    if (!post || request.contentLength <= 0) {
        Write(reply, "content-type:text/plain\n\n");
        Write(reply, "VantrelPropagationServer\nVersion ");
        Write(reply, kPropagationProtocolVersion);
        Write(reply, "\n\nError: this script only accepts POST operations\n");
        // Ended, unlike a CGI program's output that the server could send as
        // it came: the plug-in sends the reply only at its end.
        reply.End();
        return;
    }
    // Called while the failure is being handled.
    const auto refuse = [this, &reply] {
        const std::string text = DescribePropagationFailure();
        // This reason goes to the debug log only; the client gets just the general text.
        const std::string reason = DescribeRefusalReason();
        if (!reason.empty()) WriteDebugLine("Refused: " + reason);
        WriteDebugLine("END TRANSACTION (" + text + ")");
        SendAbortTransactionReply(reply, text);
    };
    try {
        WriteDebugLine("BEGIN TRANSACTION");
        // Checked before the temporary file is made and before any of the body is read.
        if (request.contentLength > kLongestMessage) throw ExceptionPL("Message too long.");
        // Declared outside the block that fills it, because the dispatch still reads the file
        // afterwards.
        const TemporaryFile messageFile;
        {
            FileWritingPath file(messageFile.GetLocation());
            FileWriter writer(file, 0);
            std::array<char, kBodyChunk> buffer;
            std::int64_t remaining = request.contentLength;
            while (remaining > 0) {
                // A body of 5000 bytes asks for 4098 and then, if those arrive in full, for 902. A
                // shorter read is fine, since only the bytes that came are subtracted.
                const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kBodyChunk));
                std::size_t read = 0;
                // A read of zero bytes counts as a failure too; otherwise remaining would stay as
                // it is and the loop would not end.
                if (!request.writer.Read(buffer.data(), wanted, read) || read == 0) {
                    throw ExceptionPL("The body of the propagation message could not be read.");
                }
                writer.Write(ConstData(buffer.data(), read));
                remaining -= static_cast<std::int64_t>(read);
            }
            // The file is complete and closed before the dispatch opens it by its location.
            file.Close();
        }
        DispatchPropagationMessage(messageFile.GetLocation(), reply);
    } catch (const PropagationMessageOverLimit& error) {
        // A message over a bound is an attack or a broken client, worth the
        // administrator's eye even with the debug log off.
        LogStream("critical") << "Propagation message refused: " << error.what();
        refuse();
    } catch (...) {
        refuse();
    }
}

void PropagationServer::DispatchPropagationMessage(const FileLocation& messageFile, DataReceiver& reply) {
    // Built anew for each message, so a change in the configuration directory takes effect with
    // the next one.
    MastheadCollection mastheads = anchors_ != nullptr ? MastheadCollection(*anchors_) : MastheadCollection();
    WriteDebugLine("Looking for mastheads in directory " + settings_.configDirectory.str());
    // A masthead that fails to authenticate is reported through the callback to the debug log.
    LoadMastheadsFromDirectory(settings_.configDirectory, mastheads, [this](const FileLocation& path) {
        WriteDebugLine("Unable to authenticate masthead " + path.str());
    });

    PropagationMessage message;
    // Reading comes first because the site choice works on the site name and the verified
    // signatures it leaves in the message. The choice in turn sets the siteDirectory that the
    // following steps use.
    ReadPropagationMessageFile(messageFile, message);
    ChoosePropagationSite(message, mastheads, settings_.configDirectory, settings_.baseSiteArchivePath);
    EnsureDirectoryExists(message.siteDirectory);

    // Failures before this point do not touch the lock; only those of the handlers release it.
    try {
        switch (message.type) {
            case PropagationMessageType::GetTokenAndLock: HandleGetTokenAndLock(message, reply); break;
            case PropagationMessageType::CreateDiff: HandleCreateDiff(message, reply); break;
            case PropagationMessageType::CommitToPatchelServer:
                HandleCommitToServer(message, messageFile, reply);
                break;
            case PropagationMessageType::AbortTransaction: HandleAbortTransaction(message, reply); break;
            case PropagationMessageType::TransferSitePackage:
                HandleTransferSitePackage(message, messageFile, reply);
                break;
            default: throw AbortTransactionException("Message type unknown.");
        }
    } catch (...) {
        // The release is tried with the token the message carried. A token that does not match the
        // stored one leaves the lock alone, so a failed request does not free another client's
        // lock.
        try {
            ReleaseSiteLock(message.siteDirectory, message.token,
                            [this](std::string_view text) { WriteDebugLine(text); });
        } catch (...) {
            // The failure of the handler is what the client hears about.
            LogIgnoredFailure("Could not release the lock of the site folder " + message.siteDirectory.GetSystemPath());
        }
        // The inner handler has finished by now, so this rethrows the failure of the message
        // handler, not that of the release.
        throw;
    }
}
