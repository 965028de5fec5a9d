/*
 * Sorts the exception now being handled into one user-readable text. Each phase's Handle clears
 * the old text, re-throws, and lets the first matching catch clause call a virtual operation;
 * ExpressionMessageMaker implements these operations by appending pieces to its fixed buffer,
 * which GetText then copies out. Exceptions without a clause of their own pass through the phase's
 * standard-exception step, which separates DebuggableException from the rest. The three phases
 * share one buffer, so a text must be fetched before the next failure is handled by the same
 * object.
 */
#include "WebReports/Base/Relevance/ExpressionMessageMaker.h"

#include <algorithm>
#include <cstring>
#include <new>

// Defining the destructors here, outside the classes, gives each interface's virtual table one
// home in this file under the Itanium C++ ABI that Linux uses.
ParsingExceptionHandler::~ParsingExceptionHandler() = default;
CoercionExceptionHandler::~CoercionExceptionHandler() = default;
EvaluationExceptionHandler::~EvaluationExceptionHandler() = default;

void ParsingExceptionHandler::Handle() {
    Clear();
    try {
        // A bare throw re-raises the exception the caller is handling. With none being handled it
        // calls std::terminate, hence the rule to call Handle only inside a catch block.
        throw;
    } catch (const std::bad_alloc&) {
        OnOutOfMemory();
    } catch (const SingularExpressionRequired&) {
        OnSingularExpressionRequired();
    } catch (const BooleanExpressionRequired&) {
        OnBooleanExpressionRequired();
    } catch (const IncompatibleTypes&) {
        OnIncompatibleTypes();
    } catch (const ItUsedWithoutWhose&) {
        OnItUsedWithoutWhose();
    } catch (const OperationNotDefined& failure) {
        // The name is read from the exception object, which stays alive while the caller's catch
        // block runs.
        OnOperationNotDefined(failure.GetOperatorName());
    } catch (const ParsingFailure&) {
        OnParsingFailure();
    } catch (const WordTooLong&) {
        OnWordTooLong();
    } catch (const PhraseTooLong&) {
        OnPhraseTooLong();
    } catch (const StringConstantTooLong&) {
        OnStringConstantTooLong();
    } catch (const UnfinishedStringConstant&) {
        OnUnfinishedStringConstant();
    } catch (const StringEncodingError&) {
        OnStringEncodingError();
    } catch (const IntegerConstantTooLarge&) {
        OnIntegerConstantTooLarge();
    } catch (const InvalidOperator&) {
        OnInvalidOperator();
    } catch (const UnexpectedCharacter&) {
        OnUnexpectedCharacter();
    } catch (const TupleIndexOutOfRange& failure) {
        OnTupleIndexOutOfRange(failure.GetIndex());
    } catch (const TupleIndexNotAnIntegerLiteral&) {
        OnTupleIndexNotAnIntegerLiteral();
    } catch (const std::exception& failure) {
        OnParsingStandardException(failure);
    } catch (...) {
        OnOtherParsingFailure(nullptr);
    }
}

void ParsingExceptionHandler::OnParsingStandardException(const std::exception& failure) {
    // The cast gives null for a standard exception that is not a DebuggableException, so the
    // what() of, say, a plain std::runtime_error does not reach the user.
    OnOtherParsingFailure(dynamic_cast<const DebuggableException*>(&failure));
}

// Names fewer classes than parsing does: a std::exception not listed here ends in the general
// "could not be converted" text, even if parsing has its own sentence for it.
void CoercionExceptionHandler::Handle() {
    Clear();
    try {
        throw;
    } catch (const std::bad_alloc&) {
        OnOutOfMemory();
    } catch (const ConversionHasWrongType& failure) {
        OnConversionHasWrongType(failure.GetTypeName());
    } catch (const OperationNotDefined& failure) {
        OnOperationNotDefined(failure.GetOperatorName());
    } catch (const std::exception& failure) {
        OnCoercionStandardException(failure);
    } catch (...) {
        OnOtherCoercionFailure(nullptr);
    }
}

void CoercionExceptionHandler::OnCoercionStandardException(const std::exception& failure) {
    OnOtherCoercionFailure(dynamic_cast<const DebuggableException*>(&failure));
}

// Works as the parsing Handle does, but with evaluation's own classes. OperationNotDefined has no
// clause here, so it gets no operator sentence in this phase.
void EvaluationExceptionHandler::Handle() {
    Clear();
    try {
        throw;
    } catch (const InspectorInterruption&) {
        OnInspectorInterruption();
    } catch (const std::bad_alloc&) {
        OnOutOfMemory();
    } catch (const ArgumentDoesNotExist&) {
        OnArgumentDoesNotExist();
    } catch (const ArgumentNotUnique&) {
        OnArgumentNotUnique();
    } catch (const ValueNotConverted&) {
        OnValueNotConverted();
    } catch (const NoInspectorContext&) {
        OnNoInspectorContext();
    } catch (const UserDefinedInspectionError& failure) {
        OnUserDefinedInspectionError(failure.GetText());
    } catch (const InspectorDefinedError& failure) {
        OnInspectorDefinedError(failure);
    } catch (const CannotEvaluateNow&) {
        OnCannotEvaluateNow();
    } catch (const std::exception& failure) {
        OnEvaluationStandardException(failure);
    } catch (...) {
        OnOtherEvaluationFailure(nullptr);
    }
}

void EvaluationExceptionHandler::OnEvaluationStandardException(const std::exception& failure) {
    OnOtherEvaluationFailure(dynamic_cast<const DebuggableException*>(&failure));
}

// One override serves all three interfaces. Only the count is reset; old bytes stay in the buffer,
// but GetText reads no further than used_.
void ExpressionMessageMaker::Clear() { used_ = 0; }

void ExpressionMessageMaker::Append(ConstData text) {
    // used_ never exceeds kCapacity, so the subtraction cannot wrap. With used_ at 250, a text of
    // 10 bytes adds 6 and fills the buffer; later calls then add nothing. The cut counts bytes, so
    // it can fall inside a multi-byte character. No closing NUL is stored, as GetText goes by
    // length.
    const std::size_t n = std::min(text.size(), kCapacity - used_);
    if (n > 0) std::memcpy(buffer_ + used_, text.begin, n);
    used_ += n;
}

// known is a prefix completed by what(), while unknown is a whole sentence. A what() of "bad date"
// during evaluation gives "The expression could not be evaluated: bad date".
void ExpressionMessageMaker::OtherFailure(const DebuggableException* failure, const char* known, const char* unknown) {
    if (failure != nullptr) {
        Append(known);
        Append(failure->what());
    } else {
        Append(unknown);
    }
}

void ExpressionMessageMaker::OnTupleIndexNotAnIntegerLiteral() {
    Append("This expression contained a tuple index which was not an integer literal.");
}
void ExpressionMessageMaker::OnTupleIndexOutOfRange(std::int64_t index) {
    Append("The tuple index ");
    // The temporary string lives until Append returns, by which time its bytes are copied. The
    // index is signed, so -1 reads "The tuple index -1 is out of range."
    Append(std::to_string(index));
    Append(" is out of range.");
}
void ExpressionMessageMaker::OnUnexpectedCharacter() {
    Append("This expression contained a character which is not allowed.");
}
void ExpressionMessageMaker::OnInvalidOperator() { Append("This expression has strange punctuation."); }
void ExpressionMessageMaker::OnIntegerConstantTooLarge() { Append("An integer constant was too large."); }
void ExpressionMessageMaker::OnStringEncodingError() { Append("A string constant had an improper %-sequence."); }
void ExpressionMessageMaker::OnUnfinishedStringConstant() { Append("A string constant had no ending quotation mark."); }
void ExpressionMessageMaker::OnStringConstantTooLong() { Append("This expression has a very long string."); }
void ExpressionMessageMaker::OnPhraseTooLong() { Append("This expression has a very long phrase."); }
void ExpressionMessageMaker::OnWordTooLong() { Append("This expression has a very long word."); }
void ExpressionMessageMaker::OnParsingFailure() { Append("This expression could not be parsed."); }
// Overrides the operation of both the parsing and the coercion interface. The opening piece takes
// 14 bytes, so a name of 300 bytes is cut after 242 and the closing words are lost.
void ExpressionMessageMaker::OnOperationNotDefined(const std::string& operatorName) {
    Append("The operator \"");
    Append(operatorName);
    Append("\" is not defined.");
}
void ExpressionMessageMaker::OnItUsedWithoutWhose() { Append("\"It\" used outside of \"whose\" clause."); }
void ExpressionMessageMaker::OnIncompatibleTypes() { Append("Incompatible types."); }
void ExpressionMessageMaker::OnBooleanExpressionRequired() { Append("A boolean expression is required."); }
void ExpressionMessageMaker::OnSingularExpressionRequired() { Append("A singular expression is required."); }
// Shared by all three phases. The text goes into the member array, so storing it needs no growing
// buffer at a moment when memory is short.
void ExpressionMessageMaker::OnOutOfMemory() { Append("There's not enough memory."); }
void ExpressionMessageMaker::OnOtherParsingFailure(const DebuggableException* failure) {
    OtherFailure(failure, "The expression could not be understood: ",
                 "The expression could not be understood for an unknown reason.");
}

void ExpressionMessageMaker::OnConversionHasWrongType(const std::string& typeName) {
    Append("The conversion \"as ");
    Append(typeName);
    Append("\" does not produce the required type.");
}
void ExpressionMessageMaker::OnOtherCoercionFailure(const DebuggableException* failure) {
    OtherFailure(failure, "The expression could not be converted: ",
                 "The expression could not be converted for an unknown reason.");
}

void ExpressionMessageMaker::OnCannotEvaluateNow() { Append("Cannot evaluate expression now or in this context."); }
// The inspector's own message is shown without a prefix, unlike the user-defined error below.
void ExpressionMessageMaker::OnInspectorDefinedError(const InspectorDefinedError& failure) {
    Append(failure.GetMessage());
}
void ExpressionMessageMaker::OnUserDefinedInspectionError(const std::string& text) {
    Append("User-defined error: ");
    Append(text);
}
void ExpressionMessageMaker::OnNoInspectorContext() { Append("No inspector context."); }
void ExpressionMessageMaker::OnValueNotConverted() { Append("Could not convert value to required type."); }
void ExpressionMessageMaker::OnArgumentNotUnique() { Append("Singular expression refers to non-unique object."); }
void ExpressionMessageMaker::OnArgumentDoesNotExist() { Append("Singular expression refers to nonexistent object."); }
void ExpressionMessageMaker::OnInspectorInterruption() { Append("Inspector interrupted."); }
void ExpressionMessageMaker::OnOtherEvaluationFailure(const DebuggableException* failure) {
    OtherFailure(failure, "The expression could not be evaluated: ",
                 "The expression could not be evaluated for an unknown reason.");
}
