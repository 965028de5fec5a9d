#pragma once
// A small inspector library for the engine's tests and benchmark, registered
// for the lifetime of a TestInspector object (and unregistered, in reverse
// order, when it goes).
//
//   "object" / "objects"            iterated, no object: test objects 1..count,
//                                   with a find by "id" (at most one object)
//   "object" / "objects"            index integer: the object with that id
//   "id" / "ids" of test object      integer
//   "name" / "names" of test object  string "object <id>"
//   "parity" of test object          string "even" or "odd"
//   "multiple" / "multiples" of test object, iterated: id * 1, id * 2, id * 3
//   "owned" / "owneds" of test object   "test owned" (a value with a destroy function)
//   "text" of test owned             string
//   "total" / "totals" of integer    aggregate: the sum
//   "joined" of string, index string aggregate: the strings joined by the index
//   "context name"                   the TestContext's name; NoInspectorContext without one
//   "custom failure"                 throws InspectorDefinedError("custom failure text")
//   "interruption"                   throws InspectorInterruption
//   "missing"                        integer that never exists
//   "pair" of test object            ( integer, string ) tuple-typed index: "label" ( integer, string )
//   "html" type, cast "html" of string (escaping), cast "string" of html,
//   "&" of html and string (all three pairs), "html" / "htmls" index string (raw)
//   test object: "=" and "<" operators, cast "string", base type of "special object"
//   "special" / "specials": iterated special objects (ids 1..3) whose base is test object

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Engine/Engine.h"

// The context a test hands to the engine.
class TestContext : public InspectorContext {
public:
    explicit TestContext(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Counts of values of "test owned" made and destroyed.
struct OwnedCounts {
    std::atomic<long> made{0};
    std::atomic<long> destroyed{0};
};
OwnedCounts& TestOwnedCounts();

// Steps of the walk over "objects" and of its find by "id", so that a test
// sees which one answered.
struct ObjectStepCounts {
    std::atomic<long> walk{0};
    std::atomic<long> find{0};
};
ObjectStepCounts& TestObjectStepCounts();

class TestInspector {
public:
    explicit TestInspector(long objectCount = 10);
    TestInspector(const TestInspector&) = delete;
    TestInspector& operator=(const TestInspector&) = delete;
    ~TestInspector();

    long ObjectCount() const { return objectCount_; }

private:
    struct Registration;
    long objectCount_;
    std::vector<std::unique_ptr<Registration>> registrations_;
};

// Registers the vocabulary of the generated-relevance corpus (actions,
// sites, settings, clients...) with values that are all default, for
// parsing and evaluating the corpus.
class CorpusInspector {
public:
    CorpusInspector();
    CorpusInspector(const CorpusInspector&) = delete;
    CorpusInspector& operator=(const CorpusInspector&) = delete;
    ~CorpusInspector();

private:
    struct Registration;
    std::vector<std::unique_ptr<Registration>> registrations_;
};
