#include "AdminTool/Masthead/MastheadWriter.h"

#include <string>

#include "AdminTool/Masthead/MastheadWriterInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/MIME/MessageWriter.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Trust/MastheadOperatorList.h"

namespace {

// The publisher's statement, ten lines.
const char kAssertion[] =
    "The publisher of this site warrants that the content it distributes\r\n"
    "through this masthead is its own or is distributed with the consent\r\n"
    "of its owners, that it has been tested for the computers it targets,\r\n"
    "and that every action it offers states plainly what it changes.\r\n"
    "Content is offered as is: the publisher is responsible for the\r\n"
    "actions its operators deploy, and for keeping the site key and the\r\n"
    "operators' keys in its own custody. Agents subscribed to this site\r\n"
    "accept its content only under the signature of this masthead's\r\n"
    "certificates, and only while those certificates are neither expired\r\n"
    "nor revoked.";

void Line(LineReceiver& lines, const std::string& text) {
    if (!text.empty()) lines.ReceiveText(ConstData(text));
    lines.EndOfLine(0, 0);
}

const char* LockController(std::int32_t controller) {
    if (controller == 0) return "console";
    if (controller == 1) return "client";
    return "nobody";
}

std::string InitialLock(const MastheadParameters& parameters) {
    if (parameters.initialActionLock == 0) return "on";
    if (parameters.initialActionLock == 2) return "off";
    return std::to_string(static_cast<std::int64_t>(parameters.lockDuration) * 60);
}

const char* GatheringName(std::uint32_t index) {
    return index < kGatheringIntervalNames.size() ? kGatheringIntervalNames[index] : kGatheringIntervalNames[5];
}

}  // namespace

std::string MakeMastheadBaseURL(X509* siteCertificate, std::uint32_t port) {
    std::string url = "http://" + CertificateNameAttribute(siteCertificate, ConstData("Server:"));
    if (port != 0) url += ":" + std::to_string(port);
    return url;
}

void WriteOperatorListPart(MultipartReceiver& multipart, const std::vector<OperatorListEntry>& operators) {
    MessageWriter part(multipart.GetPartReceiver(0));
    part.BeginMessage(0);
    FeedHeaderField(part, "Content-ID", "Operator-List");
    FeedHeaderField(part, "Content-Type", "text/plain; charset=us-ascii");
    LineReceiver& body = part.GetBodyReceiver(0);
    body.Begin(0);
    Line(body, "version=2");
    for (const OperatorListEntry& entry : operators) {
        Line(body, ":seq=" + std::to_string(entry.serialNumber) +
                       ":cn=" + EncodeOperatorListField(ConstData(entry.commonName)) +
                       ":type=" + (entry.isMaster ? "Administrator" : "Operator") +
                       ":dbname=" + EncodeOperatorListField(ConstData(entry.databaseName)) +
                       ":actions=" + (entry.canCreateCustomContent ? "Enable" : "Disable") +
                       ":dbis=" + (entry.isDatabaseIdentified ? "true" : "false") + ":");
    }
    body.End(0);
    part.EndMessage(0);
    multipart.EndPart(0);
}

std::string MakeMastheadDocument(const MastheadParameters& parameters, const std::vector<OperatorListEntry>& operators,
                                 X509* siteCertificate) {
    std::string document;
    StringReceiver collector(document);
    LineFlattener lines(ConstData("\r\n"), collector);
    MessageWriter writer(lines);
    MultipartWriter multipart;
    const std::string base = MakeMastheadBaseURL(siteCertificate, parameters.serverPort);

    writer.BeginMessage(0);
    FeedHeaderField(writer, "MIME-Version", "1.0");
    FeedHeaderField(writer, "Content-Type",
                    "multipart/related; boundary = \"" + multipart.GetBoundary() +
                        "\";\r\ntype=\"Application/x-Patchel-Site-Masthead\"");
    FeedHeaderField(writer, "Organization", CertificateSubjectEntry(siteCertificate, NID_organizationName));
    // The publisher's address, when the site certificate names one.
    const std::string from = CertificateSubjectEntry(siteCertificate, NID_pkcs9_emailAddress);
    if (!from.empty()) FeedHeaderField(writer, "From", from);
    FeedHeaderField(writer, "Subject", "Action Site Masthead");
    FeedHeaderField(writer, "X-Patchel-Site-Masthead-Version", "2");
    FeedHeaderField(writer, "X-Patchel-Site-Name", "actionsite");
    FeedHeaderField(writer, "X-Patchel-Site-Gather-URL", base + "/cgi-bin/vngather.exe/actionsite");
    FeedHeaderField(writer, "X-Patchel-Site-Report-URL", base + "/cgi-bin/vivazododuvo/PostResults.exe");
    FeedHeaderField(writer, "X-Patchel-Site-Registration-URL", base + "/cgi-bin/vivazododuvo/clientregister.exe");
    FeedHeaderField(writer, "X-VNT-Mirror-Gather-URL", base + "/cgi-bin/vivazododuvo/vntgathermirror.exe");
    FeedHeaderField(writer, "X-VNT-Mirror-Download-URL", base + "/vnmirror/downloads/");
    FeedHeaderField(writer, "X-Patchel-Site-Serial-Number", std::to_string(CertificateSerialNumber(siteCertificate)));
    FeedHeaderField(writer, "X-Patchel-Site-Update-Frequency", GatheringName(parameters.gatheringInterval));
    FeedHeaderField(writer, "x-vnt-action-lock-controller", LockController(parameters.actionLockController));
    FeedHeaderField(writer, "x-vnt-action-lock-initial", InitialLock(parameters));
    // Only the site the administrator chose is exempt from action locking.
    if (!parameters.exemptionURL.empty()) {
        FeedHeaderField(writer, "x-vnt-action-lock-omit-site", parameters.exemptionURL);
    }
    FeedHeaderField(writer, "X-Patchel-Site-Assertion", kAssertion);

    multipart.Attach(writer.GetBodyReceiver(0));
    multipart.BeginMultipart(0);
    if (!operators.empty()) WriteOperatorListPart(multipart, operators);
    MessageWriter text(multipart.GetPartReceiver(0));
    text.BeginMessage(0);
    FeedHeaderField(text, "Content-Type", "text/plain; charset=us-ascii");
    WriteEmptyBody(text, 0);
    text.EndMessage(0);
    multipart.EndPart(0);
    multipart.EndMultipart(0);
    writer.EndMessage(0);
    return document;
}

void WriteActionSiteMasthead(const FileLocation& output, const MastheadParameters& parameters,
                             const std::vector<OperatorListEntry>& operators, X509* siteCertificate, EVP_PKEY* siteKey,
                             const AutoX509CRLStack* revocationLists, const AutoX509Stack* siteIssuers,
                             const EVP_MD* digest) {
    const std::string document = MakeMastheadDocument(parameters, operators, siteCertificate);
    CheckCertificateMatchesKey(siteCertificate, siteKey);
    SMIMESigner signer;
    signer.certificate = siteCertificate;
    signer.key = siteKey;
    signer.extraCertificates = siteIssuers;
    signer.digest = digest != nullptr ? digest : GetSigningDigest();
    SignLinesToFile(ConstData(document), output, signer, revocationLists);
}
