#pragma once
// Test certificates, revocation lists, mastheads and signed texts made with
// the openssl command line, in a temporary folder of their own: the
// hierarchy the trust code expects (the deployment's chain of a root, a
// license authority under it and a site certificate under the authority, made
// as VNTAdmin certificates makes it; operator certificates under the site
// certificate) and the custom-site role certificates of the profile in
// Sharewell/Trust/DesignNote.md. Every failing command throws with its
// output.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

// Runs a program with arguments (no shell), standard input from a file when
// one is given; returns its exit status and puts its standard output and
// error in `output`.
int RunProgram(const std::vector<std::string>& arguments, std::string& output, const std::string& inputPath = "");

class CommandLinePKI {
public:
    struct Identity {
        std::string name;             // the file stem in the folder
        std::string subject;          // as given to -subj
        std::string certificatePath;  // PEM
        std::string keyPath;          // PEM; empty for role certificates
        std::string publicKeyPath;
        AutoX509 certificate;
    };

    // Makes the folder and the hierarchy. The site certificate's subject
    // carries "GatherURL:" and the gather URL (no "Server:" name).
    explicit CommandLinePKI(const std::string& prefix = "Test",
                            const std::string& gatherURL = "http://server:52311/cgi-bin/vngather.exe/actionsite");
    CommandLinePKI(const CommandLinePKI&) = delete;
    CommandLinePKI& operator=(const CommandLinePKI&) = delete;

    const Identity& Root() const { return root_; }
    const Identity& Authority() const { return authority_; }
    const Identity& Site() const { return site_; }
    const std::string& GetFolder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // An operator certificate under the site certificate: subject
    // "/CN=<common name>/name=Type:<type>/name=DBName:<database name>",
    // the serial number given. Extra extension lines (openssl config form)
    // are added to its extension section.
    Identity MakeOperator(const std::string& commonName, const std::string& type, std::uint32_t serial,
                          const std::string& databaseName = "", const std::vector<std::string>& extraExtensions = {});
    // A custom-site role certificate of the profile: the owner's subject and
    // public key, issued by `issuer` (the site certificate unless given),
    // valid for ten years from now.
    Identity MakeRoleCertificate(const Identity& owner, bool ownerRole, const std::string& decoratedSiteName,
                                 std::uint32_t serial, const Identity* issuer = nullptr);
    // The same, valid only between two times ("YYYYMMDDHHMMSSZ"); made from
    // a request signed with the owner's key (`openssl ca`).
    Identity MakeRoleCertificateBetween(const Identity& owner, bool ownerRole, const std::string& decoratedSiteName,
                                        std::uint32_t serial, const std::string& notBefore,
                                        const std::string& notAfter);
    // Any certificate: a new key (unless `publicKeyPath` names one), the
    // subject and extension lines given, signed by the issuer (self-signed
    // when null), valid from now for the days given.
    Identity MakeCertificate(const std::string& name, const std::string& subject, const Identity* issuer,
                             std::uint32_t serial, const std::vector<std::string>& extensions,
                             const std::string& publicKeyPath = "", int validDays = 30);

    // `openssl smime -sign` of the text (detached, multipart/signed, SHA-1
    // unless another digest is named), with the extra certificates placed
    // in the signature.
    std::string Sign(const std::string& text, const Identity& signer, const std::vector<const Identity*>& extra = {},
                     const std::string& digest = "sha1");
    // A revocation list of the issuer (`openssl ca -gencrl`) naming the
    // certificates' serial numbers; lastUpdate now.
    AutoX509CRL Revoke(const Identity& issuer, const std::vector<const Identity*>& revoked);

    // A masthead document for the gather URL, signed by the site certificate
    // with the authority carried, and loaded as an action-site masthead
    // anchored at the root. `operatorLines` are lines of the operator list
    // (":seq=7:cn=...:").
    std::string MakeMastheadText(const std::string& gatherURL, const std::vector<std::string>& operatorLines);
    MastheadItem LoadMasthead(const std::string& mastheadText) const;
    MastheadTrustAnchors GetAnchors() const;

    AutoX509Stack Stack(const std::vector<const Identity*>& identities) const;

private:
    std::string Run(const std::vector<std::string>& arguments);
    // The certificate, its key (not encrypted) and public key as files.
    Identity SaveIdentity(const std::string& name, const std::string& subject, const AutoX509& certificate,
                          const AutoEVPKey& key) const;
    std::string WriteFile(const std::string& name, const std::string& content) const;

    test_support::TemporaryFolder temporary_{"vnt-pki"};
    std::string folder_ = temporary_.Path();
    std::string gatherURL_;
    Identity root_;
    Identity authority_;
    Identity site_;
    int counter_ = 0;
};

// A subject value for -subj: "/" and "\" escaped.
std::string EscapeSubjectValue(const std::string& value);
