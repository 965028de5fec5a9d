/*
 * Turns a MIME template into property records in one streaming pass. A single reader object
 * receives the outer message and also its parts. The outer headers supply the content type and
 * boundary with which the body is handed to the multipart maker. For each part the reader clears
 * its strings, lets the part's headers fill them and adds a record when the part ends.
 */
#include "ReportIngest/Queries/AnalysisTemplateProperties.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/MultipartReceiver.h"
#include "Sharewell/MIME/ParseMIMEMessage.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

// Folds the case of `text` alone, so `expected` must be given in lower case. The lengths must
// agree too: "true " does not match "true".
bool EqualsIgnoringASCIICase(const std::string& text, const char* expected) {
    std::size_t i = 0;
    for (; expected[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return i == text.size();
}

// Receives the template message and, through the multipart maker, each of
// its parts; the part headers are kept until the part ends.
class TemplateReader : public MessageReceiver, public MultipartReceiver {
public:
    explicit TemplateReader(std::vector<AnalysisTemplateProperty>& output) : output_(output) {}

    // Forgets the previous content type, so a message without that header does not take over an
    // older one.
    void BeginMessage(std::uint64_t) override { contentType_.Reset(); }

    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        const std::string_view field = name.view();
        if (field == "content-type") return contentType_;
        if (field == "subject") return Into(name_);
        if (field == "x-property-id") return Into(propertyID_);
        if (field == "x-keep-statistics") return Into(keepStatistics_);
        return GetNullDataReceiver();
    }

    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        if (contentType_.GetContentType() == ContentTypeMultipartRelated) {
            multipart_.Attach(contentType_.GetBoundary(), *this);
            return multipart_;
        }
        return GetNullLineReceiver();
    }

    LineReceiver& GetPartReceiver(std::uint64_t) override {
        // A part that lacks a header would otherwise keep the value of the part before it.
        name_.clear();
        propertyID_.clear();
        keepStatistics_.clear();
        return partMaker_;
    }

    void EndPart(std::uint64_t) override {
        // A part without a number is passed over and is no error.
        if (propertyID_.empty()) return;
        AnalysisTemplateProperty property;
        property.PropertyID = ParseUInt32Numeral(ConstData(propertyID_));
        property.Name = name_;
        property.KeepStatistics = EqualsIgnoringASCIICase(keepStatistics_, "true");
        output_.push_back(std::move(property));
    }

private:
    DataReceiver& Into(std::string& target) {
        // One receiver serves all three texts, which works because fields arrive one after
        // another.
        field_.SetTarget(target);
        return field_;
    }

    std::vector<AnalysisTemplateProperty>& output_;
    ContentTypeReceiver contentType_;
    MultipartMaker multipart_;
    MessageMaker partMaker_{*this};
    StringReceiver field_;
    std::string name_;
    std::string propertyID_;
    std::string keepStatistics_;
};

}  // namespace

std::vector<AnalysisTemplateProperty> ReadAnalysisTemplateProperties(ConstData templateText) {
    std::vector<AnalysisTemplateProperty> properties;
    TemplateReader reader(properties);
    ParseMIMEMessageData(templateText, reader);
    return properties;
}
