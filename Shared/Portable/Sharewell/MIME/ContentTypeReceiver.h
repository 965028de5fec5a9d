#pragma once
// Reading a Content-Type value into a type code and its parameters.

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/MIME/ContentTypeCodes.h"
#include "Sharewell/MIME/StructuredField.h"

// Digest algorithms named by a micalg parameter, as flags.
enum DigestAlgorithmFlags : unsigned {
    DigestFlagMD5 = 1,
    DigestFlagSHA1 = 2,
    DigestFlagSHA256 = 4,
    DigestFlagSHA384 = 8,
    DigestFlagSHA512 = 16,
};

// The flags of a micalg value: a comma-separated list of "md5", "sha1" or
// "sha-1", "sha-256", "sha-384", "sha-512" (ASCII case ignored); other
// names add nothing.
unsigned ParseMicalgFlags(ConstData micalg);

// Parses a Content-Type value, "type/subtype" and ";"-separated
// name=value parameters (values as tokens or quoted strings, white space
// and comments allowed around every token), into a ContentTypeCode and the
// parameters. Usable both as the DataReceiver of the field's value and as
// the StructuredFieldReceiver behind a StructuredFieldMaker.
//
// Reset sets the code used when no Content-Type value comes (text/plain by
// default). Each value replaces what an earlier one set; a value whose
// "type/subtype" cannot be read leaves the default code and no parameters.
// A parameter that cannot be read is skipped up to the next ";"; of two
// parameters of one name the first counts. Parameter names are kept in
// ASCII lower case, values as written.
class ContentTypeReceiver : public DataReceiver, public StructuredFieldReceiver {
public:
    explicit ContentTypeReceiver(ContentTypeCode defaultCode = ContentTypeTextPlain);
    ContentTypeReceiver(const ContentTypeReceiver&) = delete;
    ContentTypeReceiver& operator=(const ContentTypeReceiver&) = delete;

    void Reset(ContentTypeCode defaultCode = ContentTypeTextPlain);

    // The value bytes.
    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    // The tokens of the value.
    void BeginField() override;
    void ReceiveToken(StructuredToken kind, ConstData text) override;
    void EndField() override;

    ContentTypeCode GetContentType() const { return code_; }
    // True when a readable value came since the last Reset.
    bool HasContentType() const { return parsed_; }

    // Null when the parameter is absent; the name is compared ignoring case.
    const std::string* FindParameter(ConstData name) const;
    bool HasBoundary() const { return FindParameter("boundary") != nullptr; }
    // The boundary parameter; empty when absent.
    ConstData GetBoundary() const { return ParameterOrEmpty("boundary"); }
    ConstData GetTypeParameter() const { return ParameterOrEmpty("type"); }
    ConstData GetProtocol() const { return ParameterOrEmpty("protocol"); }
    // The charset parameter, or "iso-8859-1" when there is none.
    ConstData GetCharset() const;
    // The flags of the micalg parameter; 0 without one.
    unsigned GetDigestFlags() const { return ParseMicalgFlags(ParameterOrEmpty("micalg")); }

private:
    enum class State { Type, Slash, Subtype, AfterSubtype, Name, Equals, Value, AfterValue, MoreValue, Skip, Bad };

    ConstData ParameterOrEmpty(ConstData name) const;
    void AddParameter();

    StructuredFieldMaker maker_;
    ContentTypeCode defaultCode_;
    ContentTypeCode code_;
    bool parsed_ = false;
    State state_ = State::Type;
    std::string type_;
    std::string subtype_;
    std::string name_;
    std::string value_;
    std::vector<std::pair<std::string, std::string>> parameters_;
};
