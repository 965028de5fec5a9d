#include "Store/Patchel/AnalysisTemplate.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/MultipartReceiver.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/TimeIntervalText.h"

namespace {

NullDataReceiver& IgnoredValue() {
    static NullDataReceiver receiver;
    return receiver;
}

// The reader of one template: as MessageReceiver it takes the template
// message and then each property part; as MultipartReceiver the parts.
class AnalysisTemplateReceiver : public MessageReceiver, public MultipartReceiver {
public:
    explicit AnalysisTemplateReceiver(AnalysisPropertyDefinitions& output) : partMaker_(*this), output_(output) {}

    // Every message (the template and each part) is judged afresh.
    void BeginMessage(std::uint64_t) override { contentType_.Reset(); }

    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        const std::string_view field = name.view();
        if (field == "content-type") return contentType_;
        if (field == "subject") {
            headerValue_.SetTarget(name_);
        } else if (field == "x-property-id") {
            headerValue_.SetTarget(propertyNumber_);
        } else if (field == "x-relevance-evaluation-period") {
            headerValue_.SetTarget(evaluationPeriod_);
        } else if (field == "x-keep-statistics") {
            headerValue_.SetTarget(keepStatistics_);
        } else {
            return IgnoredValue();
        }
        return headerValue_;
    }

    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        if (contentType_.GetContentType() == ContentTypeMultipartRelated) {
            multipart_.Attach(contentType_.GetBoundary(), *this);
            return multipart_;
        }
        if (contentType_.GetContentType() == ContentTypeApplicationZazadiviProperty) {
            // Each line of the body followed by one blank.
            bodyText_.SetTarget(relevance_);
            flattener_.Attach(" ", bodyText_);
            return flattener_;
        }
        return GetNullLineReceiver();
    }

    void BeginMultipart(std::uint64_t offset) override { BeginMessage(offset); }

    LineReceiver& GetPartReceiver(std::uint64_t) override {
        name_.clear();
        propertyNumber_.clear();
        evaluationPeriod_.clear();
        keepStatistics_.clear();
        relevance_.clear();
        return partMaker_;
    }

    void EndPart(std::uint64_t) override {
        if (propertyNumber_.empty()) return;
        AnalysisPropertyDefinition definition;
        definition.PropertyID = ParseUInt32Numeral(propertyNumber_);
        definition.Name = name_;
        definition.Relevance = relevance_;
        if (!evaluationPeriod_.empty()) definition.EvaluationPeriod = ParseTimeInterval(evaluationPeriod_);
        definition.KeepStatistics = EqualsIgnoringCase(keepStatistics_, "true");
        output_.push_back(std::move(definition));
    }

private:
    ContentTypeReceiver contentType_;
    MultipartMaker multipart_;
    MessageMaker partMaker_;
    StringReceiver headerValue_;
    StringReceiver bodyText_;
    LineFlattener flattener_;
    std::string name_;
    std::string propertyNumber_;
    std::string evaluationPeriod_;
    std::string keepStatistics_;
    std::string relevance_;
    AnalysisPropertyDefinitions& output_;
};

}  // namespace

std::uint32_t AnalysisPropertyDefinition::EstimateMemoryUse() const {
    return static_cast<std::uint32_t>(Name.size() + Relevance.size() + (EvaluationPeriod ? 8 : 0));
}

void ReadAnalysisTemplate(ConstData text, AnalysisPropertyDefinitions& output) {
    AnalysisTemplateReceiver receiver(output);
    MessageMaker message(receiver);
    LineMaker lines(message);
    SendDataToReceiver(lines, text);
}
