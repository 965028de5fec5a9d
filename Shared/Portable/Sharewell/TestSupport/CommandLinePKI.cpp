#include "Sharewell/TestSupport/CommandLinePKI.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <openssl/pem.h>

#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/KeysAndBIOs.h"

namespace {

std::string ReadFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

AutoX509 ReadCertificate(const std::string& path) {
    OpenSSLInitializer::Instance();
    const std::string pem = ReadFileText(path);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (certificate == nullptr) throw std::runtime_error("cannot read the certificate " + path);
    return AutoX509(certificate);
}

std::string Decimal(long long value) { return std::to_string(value); }

}  // namespace

// The program is started with posix_spawnp: the tests that call this run
// servers on other threads, and a forked child that allocates before exec
// can wait forever on a lock another thread held at the fork.
int RunProgram(const std::vector<std::string>& arguments, std::string& output, const std::string& inputPath) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char pattern[] = "/tmp/vnt-run-output-XXXXXX";
    const int outputFile = ::mkstemp(pattern);
    if (outputFile < 0) throw std::runtime_error("mkstemp failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outputFile, 1);
    ::posix_spawn_file_actions_adddup2(&actions, outputFile, 2);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(outputFile);
    int status = 0;
    const bool waited = spawned == 0 && ::waitpid(child, &status, 0) == child;
    output = ReadFileText(pattern);
    ::unlink(pattern);
    // As a shell reports a command it cannot run.
    if (spawned != 0) return 127;
    if (!waited) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EscapeSubjectValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '/' || c == '\\' || c == '+' || c == '=') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The root, the authority and the site certificate are the deployment's
// chain as VNTAdmin certificates makes it (Sharewell/DeploymentCertificates),
// the site certificate naming the gather URL where a deployment's names its
// server.
CommandLinePKI::CommandLinePKI(const std::string& prefix, const std::string& gatherURL) : gatherURL_(gatherURL) {
    DeploymentNames names;
    names.rootName = prefix + " Root";
    names.authorityName = prefix + " License Authority";
    names.organization = prefix + " Organization";
    names.siteNameAttributes = {"GatherURL:" + gatherURL};
    names.siteName = prefix + " Site";
    const DeploymentChain chain = MakeDeploymentChain(names);
    root_ = SaveIdentity("root", "/CN=" + prefix + " Root", chain.root, chain.rootKey);
    authority_ = SaveIdentity("authority", "/CN=" + prefix + " License Authority", chain.authority, chain.authorityKey);
    site_ = SaveIdentity("site",
                         "/O=" + prefix + " Organization/name=" + EscapeSubjectValue("GatherURL:" + gatherURL) +
                             "/CN=" + prefix + " Site",
                         chain.site, chain.siteKey);
}

CommandLinePKI::Identity CommandLinePKI::SaveIdentity(const std::string& name, const std::string& subject,
                                                      const AutoX509& certificate, const AutoEVPKey& key) const {
    Identity identity;
    identity.name = name;
    identity.subject = subject;
    identity.certificatePath = WriteFile(name + ".pem", EncodeX509PEM(certificate.Get()));
    const AutoBIO keyPEM = NewEmptyMemBIO();
    WritePrivateKey(keyPEM.Get(), key.Get(), nullptr, ConstData(""));
    identity.keyPath = WriteFile(name + ".key", ReadMemBIO(keyPEM.Get()));
    const AutoBIO publicPEM = NewEmptyMemBIO();
    if (PEM_write_bio_PUBKEY(publicPEM.Get(), key.Get()) != 1) throw std::runtime_error("cannot write a public key");
    identity.publicKeyPath = WriteFile(name + ".pub", ReadMemBIO(publicPEM.Get()));
    identity.certificate = certificate;
    return identity;
}

std::string CommandLinePKI::Run(const std::vector<std::string>& arguments) {
    std::string output;
    const int status = RunProgram(arguments, output);
    if (status != 0) {
        std::string command;
        for (const std::string& argument : arguments) command += argument + " ";
        throw std::runtime_error("command failed (" + Decimal(status) + "): " + command + "\n" + output);
    }
    return output;
}

std::string CommandLinePKI::WriteFile(const std::string& name, const std::string& content) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

CommandLinePKI::Identity CommandLinePKI::MakeCertificate(const std::string& name, const std::string& subject,
                                                         const Identity* issuer, std::uint32_t serial,
                                                         const std::vector<std::string>& extensions,
                                                         const std::string& publicKeyPath, int validDays) {
    Identity identity;
    identity.name = name;
    identity.subject = subject;
    identity.certificatePath = Path(name + ".pem");
    if (publicKeyPath.empty()) {
        identity.keyPath = Path(name + ".key");
        Run({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
             identity.keyPath});
        identity.publicKeyPath = Path(name + ".pub");
        Run({"openssl", "pkey", "-in", identity.keyPath, "-pubout", "-out", identity.publicKeyPath});
    } else {
        identity.publicKeyPath = publicKeyPath;
    }
    std::string config = "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = unused\n[extensions]\n";
    for (const std::string& line : extensions) config += line + "\n";
    const std::string configPath = WriteFile(name + ".cnf", config);
    std::vector<std::string> command = {"openssl",
                                        "x509",
                                        "-new",
                                        "-subj",
                                        subject,
                                        "-force_pubkey",
                                        identity.publicKeyPath,
                                        "-set_serial",
                                        Decimal(serial),
                                        "-days",
                                        Decimal(validDays),
                                        "-extfile",
                                        configPath,
                                        "-extensions",
                                        "extensions",
                                        "-sha256",
                                        "-out",
                                        identity.certificatePath};
    if (issuer != nullptr) {
        command.insert(command.end(), {"-CA", issuer->certificatePath, "-CAkey", issuer->keyPath});
    } else {
        command.insert(command.end(), {"-key", identity.keyPath});
    }
    Run(command);
    identity.certificate = ReadCertificate(identity.certificatePath);
    return identity;
}

CommandLinePKI::Identity CommandLinePKI::MakeOperator(const std::string& commonName, const std::string& type,
                                                      std::uint32_t serial, const std::string& databaseName,
                                                      const std::vector<std::string>& extraExtensions) {
    std::vector<std::string> extensions = {"basicConstraints = CA:FALSE", "subjectKeyIdentifier = hash",
                                           "authorityKeyIdentifier = keyid,issuer:always"};
    extensions.insert(extensions.end(), extraExtensions.begin(), extraExtensions.end());
    const std::string subject = "/CN=" + EscapeSubjectValue(commonName) + "/name=Type:" + type +
                                "/name=DBName:" + EscapeSubjectValue(databaseName);
    return MakeCertificate("operator" + Decimal(++counter_), subject, &site_, serial, extensions);
}

namespace {

std::vector<std::string> RoleExtensions(bool ownerRole, const std::string& decoratedSiteName) {
    const std::string arc = "2.25.68266050914929177970317064010535747461";
    return {
        "basicConstraints = CA:FALSE",
        "subjectKeyIdentifier = hash",
        "authorityKeyIdentifier = keyid,issuer:always",
        "extendedKeyUsage = critical," + arc + ".5",
        arc + (ownerRole ? ".1" : ".2") + " = ASN1:OCTETSTRING:" + decoratedSiteName,
    };
}

}  // namespace

CommandLinePKI::Identity CommandLinePKI::MakeRoleCertificate(const Identity& owner, bool ownerRole,
                                                             const std::string& decoratedSiteName, std::uint32_t serial,
                                                             const Identity* issuer) {
    return MakeCertificate("role" + Decimal(++counter_), owner.subject, issuer ? issuer : &site_, serial,
                           RoleExtensions(ownerRole, decoratedSiteName), owner.publicKeyPath, 3650);
}

CommandLinePKI::Identity CommandLinePKI::MakeRoleCertificateBetween(const Identity& owner, bool ownerRole,
                                                                    const std::string& decoratedSiteName,
                                                                    std::uint32_t serial, const std::string& notBefore,
                                                                    const std::string& notAfter) {
    const std::string stem = "role" + Decimal(++counter_);
    Identity identity;
    identity.name = stem;
    identity.subject = owner.subject;
    identity.publicKeyPath = owner.publicKeyPath;
    identity.certificatePath = Path(stem + ".pem");
    std::string extensions = "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = unused\n[extensions]\n";
    for (const std::string& line : RoleExtensions(ownerRole, decoratedSiteName)) extensions += line + "\n";
    const std::string extensionsPath = WriteFile(stem + ".cnf", extensions);
    char serialHex[16];
    std::snprintf(serialHex, sizeof serialHex, "%08X", serial);
    const std::string serialPath = WriteFile(stem + ".serial", std::string(serialHex) + "\n");
    const std::string indexPath = WriteFile(stem + ".index", "");
    const std::string config = "[ca]\ndefault_ca = this\n[this]\ndatabase = " + indexPath +
                               "\nnew_certs_dir = " + folder_ + "\ncertificate = " + site_.certificatePath +
                               "\nprivate_key = " + site_.keyPath + "\nserial = " + serialPath +
                               "\ndefault_md = sha256\npolicy = anything\nunique_subject = no\n"
                               "[anything]\ncommonName = optional\nname = optional\n";
    const std::string configPath = WriteFile(stem + ".ca.cnf", config);
    const std::string requestPath = Path(stem + ".csr");
    Run({"openssl", "req", "-new", "-key", owner.keyPath, "-subj", owner.subject, "-config", extensionsPath, "-out",
         requestPath});
    Run({"openssl", "ca", "-batch", "-config", configPath, "-in", requestPath, "-out", identity.certificatePath,
         "-startdate", notBefore, "-enddate", notAfter, "-extfile", extensionsPath, "-extensions", "extensions",
         "-notext", "-preserveDN"});
    identity.certificate = ReadCertificate(identity.certificatePath);
    return identity;
}

std::string CommandLinePKI::Sign(const std::string& text, const Identity& signer,
                                 const std::vector<const Identity*>& extra, const std::string& digest) {
    const std::string stem = "signed" + Decimal(++counter_);
    const std::string input = WriteFile(stem + ".in", text);
    const std::string output = Path(stem + ".out");
    std::vector<std::string> command = {
        "openssl", "smime",        "-sign", "-binary", "-in",  input, "-signer", signer.certificatePath,
        "-inkey",  signer.keyPath, "-md",   digest,    "-out", output};
    if (!extra.empty()) {
        std::string pem;
        for (const Identity* identity : extra) pem += ReadFileText(identity->certificatePath);
        command.insert(command.end(), {"-certfile", WriteFile(stem + ".extra", pem)});
    }
    Run(command);
    return ReadFileText(output);
}

AutoX509CRL CommandLinePKI::Revoke(const Identity& issuer, const std::vector<const Identity*>& revoked) {
    const std::string stem = "crl" + Decimal(++counter_);
    std::string index;
    for (const Identity* identity : revoked) {
        const ASN1_INTEGER* serial = X509_get0_serialNumber(identity->certificate.Get());
        BIGNUM* number = ASN1_INTEGER_to_BN(serial, nullptr);
        char* hex = BN_bn2hex(number);
        std::string serialHex = hex;
        OPENSSL_free(hex);
        BN_free(number);
        if (serialHex.size() % 2 != 0) serialHex = "0" + serialHex;
        index += "R\t491231235959Z\t200101000000Z\t" + serialHex + "\tunknown\t" + identity->subject + "\n";
    }
    const std::string indexPath = WriteFile(stem + ".index", index);
    const std::string config = "[ca]\ndefault_ca = this\n[this]\ndatabase = " + indexPath +
                               "\ncertificate = " + issuer.certificatePath + "\nprivate_key = " + issuer.keyPath +
                               "\ndefault_md = sha256\ndefault_crl_days = 30\n";
    const std::string configPath = WriteFile(stem + ".cnf", config);
    const std::string output = Path(stem + ".pem");
    Run({"openssl", "ca", "-gencrl", "-config", configPath, "-out", output});
    const std::string pem = ReadFileText(output);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509_CRL* list = PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (list == nullptr) throw std::runtime_error("cannot read the revocation list " + output);
    return AutoX509CRL(list);
}

std::string CommandLinePKI::MakeMastheadText(const std::string& gatherURL,
                                             const std::vector<std::string>& operatorLines) {
    std::string document =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"masthead-part\"\r\n"
        "X-Patchel-Site-Masthead-Version: 2\r\n"
        "X-Patchel-Site-Name: actionsite\r\n"
        "X-Patchel-Site-Gather-URL: " +
        gatherURL +
        "\r\n"
        "\r\n"
        "\r\n--masthead-part\r\n"
        "Content-ID: Operator-List\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n"
        "\r\n"
        "version=2\r\n";
    for (const std::string& line : operatorLines) document += line + "\r\n";
    document +=
        "\r\n--masthead-part\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n"
        "\r\n"
        "\r\n--masthead-part--\r\n";
    return Sign(document, site_, {&authority_}, "sha256");
}

MastheadTrustAnchors CommandLinePKI::GetAnchors() const {
    MastheadTrustAnchors anchors;
    anchors.AddAnchor(MastheadKindActionSite, root_.certificate.Get());
    return anchors;
}

MastheadItem CommandLinePKI::LoadMasthead(const std::string& mastheadText) const {
    MastheadItem item;
    item.LoadText(mastheadText, MastheadKindActionSite, GetAnchors());
    return item;
}

AutoX509Stack CommandLinePKI::Stack(const std::vector<const Identity*>& identities) const {
    AutoX509Stack stack;
    for (const Identity* identity : identities) stack.Push(identity->certificate.Get());
    return stack;
}
