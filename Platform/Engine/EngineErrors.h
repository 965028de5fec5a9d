#pragma once
// The exceptions the engine reports failures with. Callers catch them by
// class; the classes are defined wholly here (no out-of-line members), so a
// host that loads the engine at run time without linking it catches them too.
//
// Parsing and static checking (End_Text_Of_Inspector_Expression):
//   TupleIndexNotAnIntegerLiteral, TupleIndexOutOfRange (index),
//   UnexpectedCharacter, InvalidOperator, IntegerConstantTooLarge,
//   StringEncodingError, UnfinishedStringConstant, StringConstantTooLong,
//   PhraseTooLong, WordTooLong, ParsingFailure, OperationNotDefined (name),
//   ItUsedWithoutWhose, IncompatibleTypes, BooleanExpressionRequired,
//   SingularExpressionRequired.
// Coercion (Coerce_Inspector_Expression): OperationNotDefined,
//   ConversionHasWrongType (type name).
// Evaluation (First_/Next_Value_Of_Inspector_Expression): CannotEvaluateNow,
//   InspectorDefinedError, UserDefinedInspectionError (text),
//   NoInspectorContext, ValueNotConverted, ArgumentNotUnique,
//   ArgumentDoesNotExist, InspectorInterruption, NoSuchObject; and whatever an
//   inspector throws passes through unchanged.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// What these headers declare is the engine's interface: it keeps default
// visibility while the engine's own internals stay hidden.
#pragma GCC visibility push(default)

// Thrown by inspector callbacks: no such object, end of an iteration, no
// aggregate result yet. The engine treats it as "no value".
VNT_DECLARE_EXCEPTION(NoSuchObject, DebuggableException);

// Base of the parse failures.
VNT_DECLARE_EXCEPTION(InspectorParseError, DebuggableException);
VNT_DECLARE_EXCEPTION(TupleIndexNotAnIntegerLiteral, InspectorParseError);
VNT_DECLARE_EXCEPTION(UnexpectedCharacter, InspectorParseError);
VNT_DECLARE_EXCEPTION(InvalidOperator, InspectorParseError);
VNT_DECLARE_EXCEPTION(IntegerConstantTooLarge, InspectorParseError);
VNT_DECLARE_EXCEPTION(StringEncodingError, InspectorParseError);
VNT_DECLARE_EXCEPTION(UnfinishedStringConstant, InspectorParseError);
VNT_DECLARE_EXCEPTION(StringConstantTooLong, InspectorParseError);
VNT_DECLARE_EXCEPTION(PhraseTooLong, InspectorParseError);
VNT_DECLARE_EXCEPTION(WordTooLong, InspectorParseError);
VNT_DECLARE_EXCEPTION(ParsingFailure, InspectorParseError);
VNT_DECLARE_EXCEPTION(ItUsedWithoutWhose, InspectorParseError);
VNT_DECLARE_EXCEPTION(IncompatibleTypes, InspectorParseError);
VNT_DECLARE_EXCEPTION(BooleanExpressionRequired, InspectorParseError);
VNT_DECLARE_EXCEPTION(SingularExpressionRequired, InspectorParseError);

class TupleIndexOutOfRange : public InspectorParseError {
public:
    explicit TupleIndexOutOfRange(std::int64_t index) : index_(index) {}
    std::int64_t GetIndex() const noexcept { return index_; }

private:
    std::int64_t index_;
};

// An operator, property phrase or cast that is not defined for the types it
// is applied to. The name is the operator as written ("+", "contains"), the
// property's phrase ("name"), or a cast's type name ("integer").
class OperationNotDefined : public DebuggableException {
public:
    explicit OperationNotDefined(std::string name) : name_(std::move(name)) {}
    const std::string& GetOperatorName() const noexcept { return name_; }

private:
    std::string name_;
};

// A cast named after a type that yields a value of another type.
class ConversionHasWrongType : public DebuggableException {
public:
    explicit ConversionHasWrongType(std::string typeName) : typeName_(std::move(typeName)) {}
    const std::string& GetTypeName() const noexcept { return typeName_; }

private:
    std::string typeName_;
};

// Evaluation failures.
VNT_DECLARE_EXCEPTION(CannotEvaluateNow, DebuggableException);
VNT_DECLARE_EXCEPTION(NoInspectorContext, DebuggableException);
VNT_DECLARE_EXCEPTION(ValueNotConverted, DebuggableException);
VNT_DECLARE_EXCEPTION(ArgumentNotUnique, DebuggableException);
VNT_DECLARE_EXCEPTION(ArgumentDoesNotExist, DebuggableException);
VNT_DECLARE_EXCEPTION(InspectorInterruption, DebuggableException);

// An error an inspector library defines; GetMessage gives its whole text.
class InspectorDefinedError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// An error whose text the expression's author supplied.
class UserDefinedInspectionError : public DebuggableException {
public:
    explicit UserDefinedInspectionError(std::string text) : text_(std::move(text)) {}
    const std::string& GetText() const noexcept { return text_; }

private:
    std::string text_;
};

#pragma GCC visibility pop
