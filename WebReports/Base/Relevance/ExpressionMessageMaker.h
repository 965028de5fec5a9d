#pragma once
// Turns a failure of the relevance engine into the one text a user sees.
// Each phase has its handler interface: Handle, called while the failure is
// being handled (inside a catch block), clears the text, re-throws the
// failure, catches it by class in the phase's order (the first match wins)
// and calls the operation for that class, which writes the text.
//
// ExpressionMessageMaker implements all three into one buffer of 256 bytes;
// longer texts are cut there.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Platform/Engine/EngineErrors.h"
#include "Sharewell/Base/ConstData.h"

class ParsingExceptionHandler {
public:
    virtual ~ParsingExceptionHandler();
    virtual void Clear() = 0;
    virtual void Handle();
    virtual void OnTupleIndexNotAnIntegerLiteral() = 0;
    virtual void OnTupleIndexOutOfRange(std::int64_t index) = 0;
    virtual void OnUnexpectedCharacter() = 0;
    virtual void OnInvalidOperator() = 0;
    virtual void OnIntegerConstantTooLarge() = 0;
    virtual void OnStringEncodingError() = 0;
    virtual void OnUnfinishedStringConstant() = 0;
    virtual void OnStringConstantTooLong() = 0;
    virtual void OnPhraseTooLong() = 0;
    virtual void OnWordTooLong() = 0;
    virtual void OnParsingFailure() = 0;
    virtual void OnOperationNotDefined(const std::string& operatorName) = 0;
    virtual void OnItUsedWithoutWhose() = 0;
    virtual void OnIncompatibleTypes() = 0;
    virtual void OnBooleanExpressionRequired() = 0;
    virtual void OnSingularExpressionRequired() = 0;
    virtual void OnOutOfMemory() = 0;
    // failure: the DebuggableException, or null for anything else.
    virtual void OnOtherParsingFailure(const DebuggableException* failure) = 0;
    virtual void OnParsingStandardException(const std::exception& failure);
};

class CoercionExceptionHandler {
public:
    virtual ~CoercionExceptionHandler();
    virtual void Clear() = 0;
    virtual void Handle();
    virtual void OnOperationNotDefined(const std::string& operatorName) = 0;
    virtual void OnConversionHasWrongType(const std::string& typeName) = 0;
    virtual void OnOutOfMemory() = 0;
    virtual void OnOtherCoercionFailure(const DebuggableException* failure) = 0;
    virtual void OnCoercionStandardException(const std::exception& failure);
};

class EvaluationExceptionHandler {
public:
    virtual ~EvaluationExceptionHandler();
    virtual void Clear() = 0;
    virtual void Handle();
    virtual void OnCannotEvaluateNow() = 0;
    virtual void OnInspectorDefinedError(const InspectorDefinedError& failure) = 0;
    virtual void OnUserDefinedInspectionError(const std::string& text) = 0;
    virtual void OnNoInspectorContext() = 0;
    virtual void OnValueNotConverted() = 0;
    virtual void OnArgumentNotUnique() = 0;
    virtual void OnArgumentDoesNotExist() = 0;
    virtual void OnOutOfMemory() = 0;
    virtual void OnInspectorInterruption() = 0;
    // Also NoSuchObject.
    virtual void OnOtherEvaluationFailure(const DebuggableException* failure) = 0;
    virtual void OnEvaluationStandardException(const std::exception& failure);
};

class ExpressionMessageMaker : public ParsingExceptionHandler,
                               public CoercionExceptionHandler,
                               public EvaluationExceptionHandler {
public:
    static constexpr std::size_t kCapacity = 256;

    ExpressionMessageMaker() = default;

    // Call inside a catch block; the text then describes the failure.
    void HandleParsingFailure() { ParsingExceptionHandler::Handle(); }
    void HandleCoercionFailure() { CoercionExceptionHandler::Handle(); }
    void HandleEvaluationFailure() { EvaluationExceptionHandler::Handle(); }

    std::string GetText() const { return std::string(buffer_, used_); }

    void Clear() override;

    void OnTupleIndexNotAnIntegerLiteral() override;
    void OnTupleIndexOutOfRange(std::int64_t index) override;
    void OnUnexpectedCharacter() override;
    void OnInvalidOperator() override;
    void OnIntegerConstantTooLarge() override;
    void OnStringEncodingError() override;
    void OnUnfinishedStringConstant() override;
    void OnStringConstantTooLong() override;
    void OnPhraseTooLong() override;
    void OnWordTooLong() override;
    void OnParsingFailure() override;
    void OnOperationNotDefined(const std::string& operatorName) override;
    void OnItUsedWithoutWhose() override;
    void OnIncompatibleTypes() override;
    void OnBooleanExpressionRequired() override;
    void OnSingularExpressionRequired() override;
    void OnOutOfMemory() override;
    void OnOtherParsingFailure(const DebuggableException* failure) override;

    void OnConversionHasWrongType(const std::string& typeName) override;
    void OnOtherCoercionFailure(const DebuggableException* failure) override;

    void OnCannotEvaluateNow() override;
    void OnInspectorDefinedError(const InspectorDefinedError& failure) override;
    void OnUserDefinedInspectionError(const std::string& text) override;
    void OnNoInspectorContext() override;
    void OnValueNotConverted() override;
    void OnArgumentNotUnique() override;
    void OnArgumentDoesNotExist() override;
    void OnInspectorInterruption() override;
    void OnOtherEvaluationFailure(const DebuggableException* failure) override;

private:
    // Appends as much of the text as still fits.
    void Append(ConstData text);
    void OtherFailure(const DebuggableException* failure, const char* known, const char* unknown);

    char buffer_[kCapacity] = {};
    std::size_t used_ = 0;
};
