/*
 * Replaces the processing instructions in HTML that may arrive in pieces cut at any byte. Receive
 * sends ordinary text on at once, gathers an instruction in instruction_ up to its "?>" and hands
 * it to Dispatch, which looks up the target name in the process-wide registry and lets the
 * evaluator found there write the replacement. An evaluator must exist before text is streamed,
 * and the thread that made it must destroy it, since its lifetime is the hold on the registry
 * lock. End must follow the last piece, because it settles what is still held back.
 */
#include "WebReports/Pages/RelevancePages/ProcessingInstructions.h"

#include <map>
#include <mutex>

#include "Sharewell/Threads/CriticalSection.h"

namespace {

CriticalSection& RegistryLock() {
    static CriticalSection lock;
    return lock;
}

std::map<std::string, ProcessingInstructionEvaluator*>& Registry() {
    static std::map<std::string, ProcessingInstructionEvaluator*> registry;
    return registry;
}

// The rendering thread already holds this lock through its evaluator, so the lock must admit that
// thread a second time. Null stands both for a name without an entry and for one whose evaluator
// is gone.
ProcessingInstructionEvaluator* FindEvaluator(const std::string& name) {
    std::lock_guard lock(RegistryLock());
    const auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

bool EndsTargetName(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '?'; }

}  // namespace

ProcessingInstructionEvaluator::ProcessingInstructionEvaluator(const char* targetName) {
    RegistryLock().Enter();
    RegisterAs(targetName);
}

// Leave comes last, because the loop changes entries that other threads read under the lock.
ProcessingInstructionEvaluator::~ProcessingInstructionEvaluator() {
    // The entries stay (the next evaluator registers the same names before it
    // is used); an entry that names this object is forgotten.
    for (auto& [name, evaluator] : Registry())
        if (evaluator == this) evaluator = nullptr;
    RegistryLock().Leave();
}

void ProcessingInstructionEvaluator::RegisterAs(const char* targetName) { Registry()[targetName] = this; }

void ProcessingInstructionReceiver::Begin() {
    pendingLessThan_ = false;
    pendingQuestion_ = false;
    inside_ = false;
    downstream_.Begin();
}

void ProcessingInstructionReceiver::PassOn(const char* begin, const char* end) {
    if (begin != end) downstream_.Receive(ConstData(begin, end));
}

// The pieces "a<", "?relevance 1?" and ">b" show the two flags at work: "a" goes on and "<" is
// held, the "?" opens the instruction and the last "?" is held, then ">" closes it, "<?relevance
// 1?>" is dispatched and "b" goes on.
void ProcessingInstructionReceiver::Receive(ConstData data) {
    const char* s = data.begin;
    const char* const end = data.end;
    // An empty piece must leave the flags alone, as the checks below read its first byte.
    if (s == end) return;
    if (pendingLessThan_) {
        pendingLessThan_ = false;
        if (*s == '?') {
            instruction_ = "<?";
            inside_ = true;
            ++s;
        } else {
            downstream_.Receive(ConstData("<"));
        }
    }
    if (pendingQuestion_) {
        pendingQuestion_ = false;
        if (s != end && *s == '>') {
            inside_ = false;
            instruction_ += "?>";
            ++s;
            Dispatch();
        } else {
            instruction_ += '?';
        }
    }
    std::size_t i = 0;
    while (end - (s + i) >= 2) {
        const char* p = s + i;
        if (!inside_ && p[0] == '<' && p[1] == '?') {
            PassOn(s, p);
            s = p;
            instruction_.clear();
            inside_ = true;
            // Steps over "<?", so that its question mark cannot also begin the closing mark: "<?>"
            // stays open.
            i = 2;
        } else if (inside_ && p[0] == '?' && p[1] == '>') {
            inside_ = false;
            instruction_.append(s, p + 2);
            s = p + 2;
            i = 0;
            Dispatch();
        } else {
            ++i;
        }
    }
    const char* heldBack = end;
    if (end - (s + i) == 1) {
        const char last = *(end - 1);
        if (!inside_ && last == '<') {
            pendingLessThan_ = true;
            heldBack = end - 1;
        } else if (inside_ && last == '?') {
            pendingQuestion_ = true;
            heldBack = end - 1;
        }
    }
    if (inside_)
        instruction_.append(s, heldBack);
    else
        PassOn(s, heldBack);
}

void ProcessingInstructionReceiver::End() {
    if (pendingLessThan_) {
        pendingLessThan_ = false;
        downstream_.Receive(ConstData("<"));
    }
    if (inside_) {
        if (pendingQuestion_) instruction_ += '?';
        pendingQuestion_ = false;
        inside_ = false;
        instruction_.clear();
        // The text before the instruction has gone downstream by now, but downstream_.End() is not
        // reached.
        if (!inlineErrors_) throw UnclosedProcessingInstructionException();
        downstream_.Receive(ConstData("&lt;Improperly formatted processing instructions.&gt;"));
    }
    downstream_.End();
}

void ProcessingInstructionReceiver::Dispatch() {
    const std::string instruction = std::move(instruction_);
    instruction_.clear();
    const char* begin = instruction.data();
    const char* end = begin + instruction.size();
    const char* nameEnd = begin + 2;
    while (nameEnd < end && !EndsTargetName(*nameEnd)) ++nameEnd;
    const std::string name(begin + 2, nameEnd);
    ProcessingInstructionEvaluator* evaluator = FindEvaluator(name);
    if (evaluator == nullptr) {
        downstream_.Receive(ConstData(instruction));
        return;
    }
    // "<?relevance 1+2?>" gives " 1+2" with its leading blank; in "<?relevance?>" both pointers
    // stand on the "?" and the expression is empty.
    const char* expressionEnd = end - 2 >= nameEnd ? end - 2 : nameEnd;
    evaluator->Evaluate(instruction, downstream_, nameEnd, expressionEnd);
}

RelevanceProcessingInstructionEvaluator::RelevanceProcessingInstructionEvaluator()
    : ProcessingInstructionEvaluator("relevance") {
    RegisterAs("Relevance");
}

void RelevanceProcessingInstructionEvaluator::Evaluate(const std::string&, DataReceiver& downstream,
                                                       const char* expressionBegin, const char* expressionEnd) {
    std::string output;
    try {
        for (const std::string& answer : EvaluateExpression(std::string(expressionBegin, expressionEnd)))
            output += answer;
    } catch (const std::exception& failure) {
        output = failure.what();
    } catch (...) {
        output = "Error evaluating relevance.  No diagnostic message.";
    }
    downstream.Receive(ConstData(output));
}
