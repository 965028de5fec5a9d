/*
 * Signs a text for a database object and proves the signature before the object carries it.
 * SignObject computes the object's digests, puts the plain one in front of the caller's text and
 * hands over to SignWithFields, which can also be called directly with a finished text. There the
 * signature goes into `fields` first, then the certificates into the database, then Verify runs,
 * and the object's field is set last. If Verify throws, `fields` and the database keep their
 * changes while the object has none.
 */
#include "Database/Queries/Signing/ObjectSigning.h"

#include "Database/Queries/Sites/Certificates.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/NullReceivers.h"

std::string MakeSignedDigestText(const std::string& digest, const std::string& text) {
    return std::string(kTextFieldsHashHeader) + ": " + digest + "\n" + text;
}

void SignObject(DatabaseConnection& connection, DatabaseObject& object, SMIMEFields& fields, const std::string& text,
                const PropagationSite& site, const ObjectSigner& signer, const MastheadItem& masthead) {
    // The raw XML digest comes first here but second in SetTextFieldsHashes. Both are passed as
    // hex strings, so swapping them would still compile. The signed text carries just the plain
    // one.
    const auto [rawXML, plain] = ComputeTextFieldsHashes(object);
    fields.SetTextFieldsHashes(plain.ToHex(), rawXML.ToHex());
    SignWithFields(connection, object, fields, MakeSignedDigestText(plain.ToHex(), text), site, signer, masthead);
}

void SignWithFields(DatabaseConnection& connection, DatabaseObject& object, SMIMEFields& fields,
                    const std::string& text, const PropagationSite& site, const ObjectSigner& signer,
                    const MastheadItem& masthead) {
    REQUIREMENT(site.IsCustomSite() == (signer.customSiteCertificates != nullptr));
    const std::string tag = site.GetSiteTag(masthead.GetOperatorList());
    const std::string signedText = signer.sign(ConstData(text), signer.certificate, signer.key,
                                               signer.customSiteCertificates, ConstData(tag), signer.flags);
    fields.SetSignedText(signedText);
    // The signer goes before the issuer. A null issuer makes AddCertificate throw once the
    // signer's rows are already written.
    for (X509* certificate : {signer.certificate, signer.issuer}) {
        AddCertificate(connection, certificate);
        AddSupportingCertificate(connection, site, certificate);
    }
    // Holds this signer's certificates and not the database's, so the check below depends on
    // nothing recorded earlier.
    CertificateStoreCollection collection;
    auto stack = std::make_shared<AutoX509Stack>();
    stack->Push(signer.certificate);
    stack->Push(signer.issuer);
    if (signer.customSiteCertificates != nullptr) {
        for (std::size_t i = 0; i < signer.customSiteCertificates->Size(); ++i) {
            stack->Push(signer.customSiteCertificates->At(i));
        }
    }
    collection[site] = stack;
    // `fields` may name another site than `site`. Both keys share one stack, so Verify finds the
    // certificates under either; for equal sites this assigns the same pointer again.
    collection[fields.GetPropagationSite()] = stack;
    fields.Verify(masthead, collection, false, GetNullLineReceiver());
    object.SetFieldText(kSMIMEFieldName, ConstData(signedText));
}
