#pragma once
// Relevance inside HTML that content carries (a Patchel's description, a
// custom report): "<?relevance expression?>" is replaced by the
// expression's answers before the page is sent. The HTML is streamed
// through a ProcessingInstructionReceiver: ordinary text passes on
// unchanged, and each instruction goes to the evaluator registered under its
// target name ("relevance" or "Relevance"; names compare byte for byte), which
// writes the replacement. An instruction with no evaluator passes unchanged.
//
// Evaluators register in one process-wide registry and hold its lock from
// construction to destruction, so pages that evaluate instructions render
// one after another; the registry lock is always taken before the
// relevance-evaluation lock.

#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"

class UnclosedProcessingInstructionException : public ExceptionPL {
public:
    UnclosedProcessingInstructionException()
        : ExceptionPL("Unclosed Processing Instruction: Found <? but did not find ?>.") {}
};

class ProcessingInstructionReceiver : public DataReceiver {
public:
    // With inline errors an instruction left open at the end is reported in
    // the output; without them End throws UnclosedProcessingInstructionException.
    ProcessingInstructionReceiver(DataReceiver& downstream, bool inlineErrors)
        : downstream_(downstream), inlineErrors_(inlineErrors) {}

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    void PassOn(const char* begin, const char* end);
    void Dispatch();

    DataReceiver& downstream_;
    bool inlineErrors_;
    bool pendingLessThan_ = false;
    bool pendingQuestion_ = false;
    bool inside_ = false;
    std::string instruction_;
};

class ProcessingInstructionEvaluator {
public:
    // Registers under the name (replacing an earlier evaluator of that name)
    // and takes the registry lock until destruction.
    explicit ProcessingInstructionEvaluator(const char* targetName);
    ProcessingInstructionEvaluator(const ProcessingInstructionEvaluator&) = delete;
    ProcessingInstructionEvaluator& operator=(const ProcessingInstructionEvaluator&) = delete;
    virtual ~ProcessingInstructionEvaluator();

    // Writes the replacement of one instruction ("<?" through "?>"); the
    // expression runs from the byte after the target name up to the "?>".
    virtual void Evaluate(const std::string& instruction, DataReceiver& downstream, const char* expressionBegin,
                          const char* expressionEnd) = 0;

protected:
    void RegisterAs(const char* targetName);
};

// Evaluates "relevance" and "Relevance" instructions: the answers joined
// without separators, or the failure's text in their place.
class RelevanceProcessingInstructionEvaluator : public ProcessingInstructionEvaluator {
public:
    RelevanceProcessingInstructionEvaluator();
    void Evaluate(const std::string& instruction, DataReceiver& downstream, const char* expressionBegin,
                  const char* expressionEnd) override;
    virtual std::vector<std::string> EvaluateExpression(const std::string& expression) = 0;
};
