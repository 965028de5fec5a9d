#pragma once
// The failures of the propagation server. Each ends the request with an
// error reply ("AbortTransaction" and a text, see PropagationRequest.h).

#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"

// The protocol version this server speaks.
inline constexpr char kPropagationProtocolVersion[] = "1.2";

// A refused step of a transaction; its text is the reply.
class AbortTransactionException : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The message has no known request type, or a body it cannot read.
VNT_DECLARE_EXCEPTION(NotAPropagationMessage, DebuggableException);

// The client speaks another protocol version.
class IncompatiblePropagationProtocolVersion : public DebuggableException {
public:
    IncompatiblePropagationProtocolVersion(std::string server, std::string client)
        : server_(std::move(server)), client_(std::move(client)) {}
    const std::string& GetServerVersion() const { return server_; }
    const std::string& GetClientVersion() const { return client_; }

private:
    std::string server_;
    std::string client_;
};

// The message passes a bound of its reading (its inflated size or its part
// count); the text names the bound. The post is refused before anything of
// it is used.
class PropagationMessageOverLimit : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The message could be read neither as a compressed file nor plainly; the
// text says why.
class CouldNotReadMessage : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// A master action site message without an operator-site number from a
// signer that is not an administrator. Its reply is that of every
// unauthorized signer; the debug log gets the reason it describes itself by.
class MasterActionSiteNeedsAdministrator : public NoAuthorizedSignature {
public:
    const char* what() const noexcept override {
        return "only an administrator may propagate the master action site without an operator site number";
    }
};
