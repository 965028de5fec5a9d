/*
 * Runs one expression text through the engine in three phases (parse, coerce, read values) and
 * packs the outcome into an Answer. Each phase has its own try block, and its handler calls the
 * matching text function, which rethrows the exception in flight to find out its type. Those text
 * functions therefore work only while an exception is being handled: a bare throw outside a
 * handler ends the program through std::terminate. The first phase that fails ends the run, and ok
 * turns true only after the last one.
 */
#include "Platform/Engine/Tests/EngineTestSupport.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Last resort of the three text functions, called from inside their catch (...) handlers. The
// exception is still active there, so it can be rethrown once more: a DebuggableException gives
// the known prefix followed by its what(), while anything else gives the unknown text alone.
std::string OtherFailure(const char* known, const char* unknown) {
    try {
        throw;
    } catch (const DebuggableException& e) {
        return std::string(known) + e.what();
    } catch (...) {
        return unknown;
    }
}

// Deletes the expression on every way out of EvaluateExpression, early returns included. It must
// not be copied, since both copies would delete the same handle.
struct ExpressionOwner {
    InspectorExpressionHandle* handle;
    ~ExpressionOwner() { Delete_Inspector_Expression(handle); }
};

}  // namespace

// Handlers are tried from top to bottom and the first match wins, so a handler for a base class
// has to stand below those for classes derived from it.
std::string ParseFailureText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "There's not enough memory.";
    } catch (const SingularExpressionRequired&) {
        return "A singular expression is required.";
    } catch (const BooleanExpressionRequired&) {
        return "A boolean expression is required.";
    } catch (const IncompatibleTypes&) {
        return "Incompatible types.";
    } catch (const ItUsedWithoutWhose&) {
        return "\"It\" used outside of \"whose\" clause.";
    } catch (const OperationNotDefined& e) {
        return "The operator \"" + e.GetOperatorName() + "\" is not defined.";
    } catch (const ParsingFailure&) {
        return "This expression could not be parsed.";
    } catch (const WordTooLong&) {
        return "This expression has a very long word.";
    } catch (const PhraseTooLong&) {
        return "This expression has a very long phrase.";
    } catch (const StringConstantTooLong&) {
        return "This expression has a very long string.";
    } catch (const UnfinishedStringConstant&) {
        return "A string constant had no ending quotation mark.";
    } catch (const StringEncodingError&) {
        return "A string constant had an improper %-sequence.";
    } catch (const IntegerConstantTooLarge&) {
        return "An integer constant was too large.";
    } catch (const InvalidOperator&) {
        return "This expression has strange punctuation.";
    } catch (const UnexpectedCharacter&) {
        return "This expression contained a character which is not allowed.";
    } catch (const TupleIndexOutOfRange& e) {
        return "The tuple index " + std::to_string(e.GetIndex()) + " is out of range.";
    } catch (const TupleIndexNotAnIntegerLiteral&) {
        return "This expression contained a tuple index which was not an integer literal.";
    } catch (...) {
        return OtherFailure("The expression could not be understood: ",
                            "The expression could not be understood for an unknown reason.");
    }
}

// Inside EvaluateExpression's nested handlers the active exception is the innermost one, so this
// text describes the retry through "string", not the direct coercion that failed before it.
std::string CoercionFailureText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "There's not enough memory.";
    } catch (const ConversionHasWrongType& e) {
        return "The conversion \"as " + e.GetTypeName() + "\" does not produce the required type.";
    } catch (const OperationNotDefined& e) {
        return "The operator \"" + e.GetOperatorName() + "\" is not defined.";
    } catch (...) {
        return OtherFailure("The expression could not be converted: ",
                            "The expression could not be converted for an unknown reason.");
    }
}

// User-defined errors get a prefix, whereas the message of an InspectorDefinedError is passed on
// unchanged.
std::string EvaluationFailureText() {
    try {
        throw;
    } catch (const InspectorInterruption&) {
        return "Inspector interrupted.";
    } catch (const std::bad_alloc&) {
        return "There's not enough memory.";
    } catch (const ArgumentDoesNotExist&) {
        return "Singular expression refers to nonexistent object.";
    } catch (const ArgumentNotUnique&) {
        return "Singular expression refers to non-unique object.";
    } catch (const ValueNotConverted&) {
        return "Could not convert value to required type.";
    } catch (const NoInspectorContext&) {
        return "No inspector context.";
    } catch (const UserDefinedInspectionError& e) {
        return "User-defined error: " + e.GetText();
    } catch (const InspectorDefinedError& e) {
        return e.GetMessage();
    } catch (const CannotEvaluateNow&) {
        return "Cannot evaluate expression now or in this context.";
    } catch (...) {
        return OtherFailure("The expression could not be evaluated: ",
                            "The expression could not be evaluated for an unknown reason.");
    }
}

// A null wantedType skips coercion altogether, so the values are read in the expression's own
// type. On failure ok stays false, values is empty and error holds the text.
Answer EvaluateExpression(const std::string& expression, const char* wantedType, InspectorContext* context) {
    Answer answer;
    // Creation stands outside the try blocks, so an exception thrown here reaches the caller
    // instead of becoming answer.error.
    ExpressionOwner owner{Create_New_Inspector_Expression(context)};
    InspectorExpressionHandle* handle = owner.handle;
    try {
        Add_Text_To_Inspector_Expression(handle, expression.data(), expression.size());
        // Ending the text belongs to the same try block, so an error that shows only once the text
        // is complete, such as an open quotation mark, also gets a parse text.
        End_Text_Of_Inspector_Expression(handle);
    } catch (...) {
        answer.error = ParseFailureText();
        return answer;
    }
    if (wantedType != nullptr) {
        InspectorTextRange name;
        Precoercion_Type_Name_Of_Inspector_Expression(handle, &name);
        // The range is copied into a std::string so that characters are compared, not pointers. An
        // expression already of the wanted type needs no coercion.
        if (std::string(name.begin, name.end) != wantedType) {
            try {
                Coerce_Inspector_Expression(handle, wantedType, wantedType);
            } catch (...) {
                // Second attempt by way of "string". With TestInspector's casts, a "test object"
                // has no direct cast to "html", but it has one to "string", and "string" has one
                // to "html".
                try {
                    Coerce_Inspector_Expression(handle, "string", "string");
                    Coerce_Inspector_Expression(handle, wantedType, wantedType);
                } catch (...) {
                    answer.error = CoercionFailureText();
                    return answer;
                }
            }
        }
        // Values are read as text below, so whatever type was wanted is finally turned into
        // "string".
        try {
            Coerce_Inspector_Expression(handle, "string", "string");
        } catch (...) {
            answer.error = CoercionFailureText();
            return answer;
        }
    }
    try {
        // Plurality is stored before any value is read, so it stays set even if evaluation fails
        // later.
        answer.plural = Is_Inspector_Expression_Plural(handle);
        for (const InspectorValueText* v = First_Value_Of_Inspector_Expression(handle); v != nullptr;
             v = Next_Value_Of_Inspector_Expression(handle)) {
            // Text and length are copied into the answer's own strings, which outlive the handle
            // that owner deletes on return.
            answer.values.emplace_back(v->text, v->length);
        }
    } catch (...) {
        // Drops the values read before the failure: if the third value throws, the answer holds
        // none, not two.
        answer.values.clear();
        answer.error = EvaluationFailureText();
        return answer;
    }
    // A plural expression without values also gets here, so ok together with an empty list is a
    // valid outcome.
    answer.ok = true;
    return answer;
}
