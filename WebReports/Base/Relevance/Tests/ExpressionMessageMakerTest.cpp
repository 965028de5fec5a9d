// Every failure class of the three phases turned into its text, and the
// limit of the message buffer.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "WebReports/Base/Relevance/ExpressionMessageMaker.h"

namespace {

enum class Phase { Parsing, Coercion, Evaluation };

struct Case {
    const char* name;
    Phase phase;
    std::function<void()> raise;
    std::string text;
};

std::string TextFor(const Case& c) {
    ExpressionMessageMaker maker;
    try {
        c.raise();
    } catch (...) {
        switch (c.phase) {
            case Phase::Parsing: maker.HandleParsingFailure(); break;
            case Phase::Coercion: maker.HandleCoercionFailure(); break;
            case Phase::Evaluation: maker.HandleEvaluationFailure(); break;
        }
    }
    return maker.GetText();
}

class RelevanceMessageTexts : public ::testing::TestWithParam<Case> {};

TEST_P(RelevanceMessageTexts, AreExact) { EXPECT_EQ(TextFor(GetParam()), GetParam().text); }

template <typename Failure, typename... Arguments>
std::function<void()> Raise(Arguments... arguments) {
    return [=] { throw Failure(arguments...); };
}

const Case kParsing[] = {
    {"OutOfMemory", Phase::Parsing, Raise<std::bad_alloc>(), "There's not enough memory."},
    {"SingularExpressionRequired", Phase::Parsing, Raise<SingularExpressionRequired>(),
     "A singular expression is required."},
    {"BooleanExpressionRequired", Phase::Parsing, Raise<BooleanExpressionRequired>(),
     "A boolean expression is required."},
    {"IncompatibleTypes", Phase::Parsing, Raise<IncompatibleTypes>(), "Incompatible types."},
    {"ItUsedWithoutWhose", Phase::Parsing, Raise<ItUsedWithoutWhose>(), "\"It\" used outside of \"whose\" clause."},
    {"OperationNotDefined", Phase::Parsing, Raise<OperationNotDefined>(std::string("contains")),
     "The operator \"contains\" is not defined."},
    {"ParsingFailure", Phase::Parsing, Raise<ParsingFailure>(), "This expression could not be parsed."},
    {"WordTooLong", Phase::Parsing, Raise<WordTooLong>(), "This expression has a very long word."},
    {"PhraseTooLong", Phase::Parsing, Raise<PhraseTooLong>(), "This expression has a very long phrase."},
    {"StringConstantTooLong", Phase::Parsing, Raise<StringConstantTooLong>(),
     "This expression has a very long string."},
    {"UnfinishedStringConstant", Phase::Parsing, Raise<UnfinishedStringConstant>(),
     "A string constant had no ending quotation mark."},
    {"StringEncodingError", Phase::Parsing, Raise<StringEncodingError>(),
     "A string constant had an improper %-sequence."},
    {"IntegerConstantTooLarge", Phase::Parsing, Raise<IntegerConstantTooLarge>(), "An integer constant was too large."},
    {"InvalidOperator", Phase::Parsing, Raise<InvalidOperator>(), "This expression has strange punctuation."},
    {"UnexpectedCharacter", Phase::Parsing, Raise<UnexpectedCharacter>(),
     "This expression contained a character which is not allowed."},
    {"TupleIndexOutOfRange", Phase::Parsing, Raise<TupleIndexOutOfRange>(std::int64_t{7}),
     "The tuple index 7 is out of range."},
    {"NegativeTupleIndexOutOfRange", Phase::Parsing,
     Raise<TupleIndexOutOfRange>(std::int64_t{-9223372036854775807 - 1}),
     "The tuple index -9223372036854775808 is out of range."},
    {"TupleIndexNotAnIntegerLiteral", Phase::Parsing, Raise<TupleIndexNotAnIntegerLiteral>(),
     "This expression contained a tuple index which was not an integer literal."},
    {"OtherDebuggable", Phase::Parsing, Raise<ExceptionPL>("odd"), "The expression could not be understood: odd"},
    {"OtherMemberless", Phase::Parsing, Raise<NoSuchObject>(),
     "The expression could not be understood: class NoSuchObject"},
    {"OtherStandard", Phase::Parsing, Raise<std::runtime_error>("odd"),
     "The expression could not be understood for an unknown reason."},
    {"Anything", Phase::Parsing, Raise<int>(5), "The expression could not be understood for an unknown reason."},
};
INSTANTIATE_TEST_SUITE_P(Parsing, RelevanceMessageTexts, ::testing::ValuesIn(kParsing),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

const Case kCoercion[] = {
    {"OutOfMemory", Phase::Coercion, Raise<std::bad_alloc>(), "There's not enough memory."},
    {"ConversionHasWrongType", Phase::Coercion, Raise<ConversionHasWrongType>(std::string("html")),
     "The conversion \"as html\" does not produce the required type."},
    {"OperationNotDefined", Phase::Coercion, Raise<OperationNotDefined>(std::string("as html")),
     "The operator \"as html\" is not defined."},
    {"OtherDebuggable", Phase::Coercion, Raise<ExceptionPL>("odd"), "The expression could not be converted: odd"},
    {"ParsingClassesAreOthersHere", Phase::Coercion, Raise<ParsingFailure>(),
     "The expression could not be converted: class ParsingFailure"},
    {"OtherStandard", Phase::Coercion, Raise<std::logic_error>("odd"),
     "The expression could not be converted for an unknown reason."},
    {"Anything", Phase::Coercion, Raise<double>(1.0), "The expression could not be converted for an unknown reason."},
};
INSTANTIATE_TEST_SUITE_P(Coercion, RelevanceMessageTexts, ::testing::ValuesIn(kCoercion),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

const Case kEvaluation[] = {
    {"InspectorInterruption", Phase::Evaluation, Raise<InspectorInterruption>(), "Inspector interrupted."},
    {"OutOfMemory", Phase::Evaluation, Raise<std::bad_alloc>(), "There's not enough memory."},
    {"ArgumentDoesNotExist", Phase::Evaluation, Raise<ArgumentDoesNotExist>(),
     "Singular expression refers to nonexistent object."},
    {"ArgumentNotUnique", Phase::Evaluation, Raise<ArgumentNotUnique>(),
     "Singular expression refers to non-unique object."},
    {"ValueNotConverted", Phase::Evaluation, Raise<ValueNotConverted>(), "Could not convert value to required type."},
    {"NoInspectorContext", Phase::Evaluation, Raise<NoInspectorContext>(), "No inspector context."},
    {"UserDefinedInspectionError", Phase::Evaluation, Raise<UserDefinedInspectionError>(std::string("stop")),
     "User-defined error: stop"},
    {"InspectorDefinedError", Phase::Evaluation, Raise<InspectorDefinedError>("Its own words."), "Its own words."},
    {"EmptyInspectorDefinedError", Phase::Evaluation, Raise<InspectorDefinedError>(""), ""},
    {"CannotEvaluateNow", Phase::Evaluation, Raise<CannotEvaluateNow>(),
     "Cannot evaluate expression now or in this context."},
    {"NoSuchObject", Phase::Evaluation, Raise<NoSuchObject>(),
     "The expression could not be evaluated: class NoSuchObject"},
    {"OtherDebuggable", Phase::Evaluation, Raise<ExceptionPL>("odd"), "The expression could not be evaluated: odd"},
    {"OtherStandard", Phase::Evaluation, Raise<std::out_of_range>("odd"),
     "The expression could not be evaluated for an unknown reason."},
    {"Anything", Phase::Evaluation, Raise<const char*>("odd"),
     "The expression could not be evaluated for an unknown reason."},
};
INSTANTIATE_TEST_SUITE_P(Evaluation, RelevanceMessageTexts, ::testing::ValuesIn(kEvaluation),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

TEST(RelevanceMessageMaker, CutsTextsAtTheBuffersEnd) {
    const std::string name(300, 'n');
    const std::string text = TextFor({"Long", Phase::Parsing, Raise<OperationNotDefined>(name), ""});
    EXPECT_EQ(text, ("The operator \"" + name).substr(0, ExpressionMessageMaker::kCapacity));
    EXPECT_EQ(TextFor({"Long", Phase::Evaluation, Raise<InspectorDefinedError>(std::string(256, 'x')), ""}),
              std::string(256, 'x'));
}

TEST(RelevanceMessageMaker, EachFailureStartsAFreshText) {
    ExpressionMessageMaker maker;
    try {
        throw ParsingFailure();
    } catch (...) {
        maker.HandleParsingFailure();
    }
    try {
        throw IncompatibleTypes();
    } catch (...) {
        maker.HandleParsingFailure();
    }
    EXPECT_EQ(maker.GetText(), "Incompatible types.");
}

}  // namespace
