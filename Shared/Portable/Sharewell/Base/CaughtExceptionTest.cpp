/*
 * Checks that an exception caught on one thread can be raised again on another. CaptureOnWorker
 * throws and captures on a worker thread, and RethrowHere raises the holder on the test thread and
 * records what arrives. Which class arrives depends on the registered catchers, which are shared
 * by the whole process and asked from the latest registration back. The last test covers the text
 * DescribeCurrentException gives for the exception being handled.
 */
#include "Sharewell/Base/CaughtException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Sharewell/Base/DescribeCurrentException.h"

namespace {

// An ExceptionPL with a member of its own, registered below.
class TransferError : public ExceptionPL {
public:
    TransferError(const char* message, int code) : ExceptionPL(message), code_(code) {}
    int GetCode() const { return code_; }

private:
    // Lost if a copy is sliced down to ExceptionPL, so reading it back shows that the whole object
    // travelled.
    int code_;
};
// Built during static initialization, so the catcher is in place before the tests run. Without it
// a TransferError would arrive as a plain ExceptionPL, as UnregisteredError does.
const ExceptionCatcherRegistration<TransferError> transferErrorRegistration;

// An ExceptionPL subclass nobody registers.
class UnregisteredError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Throws on a worker thread, captures there and hands the holder back.
std::unique_ptr<CaughtException> CaptureOnWorker(const std::function<void()>& thrower) {
    // Written by the worker and read only after join, so it needs no lock. It stays null if the
    // thrower returns normally.
    std::unique_ptr<CaughtException> caught;
    std::thread worker([&] {
        try {
            thrower();
        } catch (...) {
            // Has to run inside the handler, while the exception is still current. The catch-all
            // also keeps the exception from leaving the thread function, which would end the
            // process.
            caught = CaptureCurrentException();
        }
    });
    worker.join();
    return caught;
}

// Rethrows on this thread; gives the class of what arrives and its what() text.
struct Arrival {
    // Null until a std::exception has arrived; callers check it before dereferencing.
    const std::type_info* type = nullptr;
    std::string text;
};

Arrival RethrowHere(std::unique_ptr<CaughtException> caught) {
    Arrival arrival;
    try {
        // A null holder raises nothing, so a failed capture ends up at the failure below.
        RethrowCaughtException(std::move(caught));
        ADD_FAILURE() << "nothing was raised";
    } catch (const std::exception& e) {
        // Through a polymorphic reference typeid gives the dynamic class, not std::exception. The
        // type_info outlives the exception, so keeping its address is enough, while the text has
        // to be copied.
        arrival.type = &typeid(e);
        arrival.text = e.what();
    } catch (...) {
        ADD_FAILURE() << "not a std::exception";
    }
    return arrival;
}

TEST(CaughtException, CarriesEachKindAcrossThreads) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        const std::type_info& arrivesAs;
        const char* text;
    };
    // The last three columns are what is thrown, the class that arrives and its what() text. An
    // int has no catcher that can copy it, so ExceptionCannotBeCopied arrives in its place.
    const Case cases[] = {
        {"ExceptionPL", [] { throw ExceptionPL("store failed"); }, typeid(ExceptionPL), "store failed"},
        {"registered subclass", [] { throw TransferError("transfer", 5); }, typeid(TransferError), "transfer"},
        // Without a catcher of its own a subclass comes back as its registered base.
        {"unregistered subclass", [] { throw UnregisteredError("partial"); }, typeid(ExceptionPL), "partial"},
        {"std::runtime_error", [] { throw std::runtime_error("boom"); }, typeid(CopiedStdException), "boom"},
        {"member-less class", [] { throw NotANumeral(); }, typeid(CopiedStdException), "class NotANumeral"},
        {"UserCancelled", [] { throw UserCancelled(); }, typeid(UserCancelled), "class UserCancelled"},
        {"int", [] { throw 42; }, typeid(ExceptionCannotBeCopied), "class ExceptionCannotBeCopied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrival arrival = RethrowHere(CaptureOnWorker(c.thrower));
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(arrival.type, nullptr);
        EXPECT_EQ(*arrival.type, c.arrivesAs) << arrival.type->name();
        EXPECT_EQ(arrival.text, c.text);
    }
}

TEST(CaughtException, OriginalHandlersCatchTheCopy) {
    auto caught = CaptureOnWorker([] { throw TransferError("lost connection", 32); });
    try {
        RethrowCaughtException(std::move(caught));
    } catch (const TransferError& e) {
        EXPECT_EQ(e.GetCode(), 32);
        EXPECT_STREQ(e.GetMessage(), "lost connection");
    }

    // A standard exception is caught as an ExceptionPL carrying its text.
    caught = CaptureOnWorker([] { throw std::out_of_range("index 9"); });
    try {
        RethrowCaughtException(std::move(caught));
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.GetMessage(), "index 9");
    }

    // The cancellation signal stays itself, and so stays non-dumpable.
    caught = CaptureOnWorker([] { throw UserCancelled(); });
    // Matches through the base class; had the signal been turned into a CopiedStdException, this
    // handler type would not fit.
    EXPECT_THROW(RethrowCaughtException(std::move(caught)), NonDumpableException);
}

TEST(CaughtException, HolderRethrowsAsOftenAsAsked) {
    auto caught = CaptureOnWorker([] { throw ExceptionPL("again"); });
    // Rethrow leaves the holder with the caller, unlike RethrowCaughtException, which takes it
    // over.
    EXPECT_THROW(caught->Rethrow(), ExceptionPL);
    EXPECT_THROW(caught->Rethrow(), ExceptionPL);
}

// Two catchers for one class: the one registered last builds the holder.
class LayeredError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Each tag makes a separate function, so two plain function pointers can be registered. A catcher
// raises the current exception again to find its class, so it may only be called while one is
// being handled; null means "not mine".
template <const char* Tag>
std::unique_ptr<CaughtException> TaggingCatcher() {
    try {
        throw;
    } catch (const LayeredError& e) {
        return std::make_unique<CaughtExceptionOfType<LayeredError>>(LayeredError(std::string(Tag) + e.GetMessage()));
    } catch (...) {
        return nullptr;
    }
}
// An array with static storage, because a string literal cannot be a template argument.
constexpr char kFirstTag[] = "first:";
constexpr char kSecondTag[] = "second:";

TEST(CaughtException, LastRegisteredCatcherWins) {
    // The static initializer runs once per process, so repeating the test does not register the
    // catchers again.
    static const bool registered = [] {
        RegisterExceptionCatcher(&TaggingCatcher<kFirstTag>);
        RegisterExceptionCatcher(&TaggingCatcher<kSecondTag>);
        return true;
    }();
    ASSERT_TRUE(registered);
    Arrival arrival = RethrowHere(CaptureOnWorker([] { throw LayeredError("x"); }));
    EXPECT_EQ(*arrival.type, typeid(LayeredError));
    // Only the second tag is there: the later catcher built the holder and the earlier one was not
    // applied on top.
    EXPECT_EQ(arrival.text, "second:x");
    // A catcher that does not match passes the exception on to earlier ones.
    arrival = RethrowHere(CaptureOnWorker([] { throw TransferError("t", 1); }));
    // Both tagging catchers return null for this class, which leaves it to the catcher registered
    // at the top.
    EXPECT_EQ(*arrival.type, typeid(TransferError));
}

TEST(CaughtException, NullHolderAndNoExceptionInFlight) {
    EXPECT_NO_THROW(RethrowCaughtException(nullptr));
    EXPECT_EQ(CaptureCurrentException(), nullptr);
}

TEST(CaughtException, ManyThreadsCaptureAtOnce) {
    constexpr int kThreads = 16;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::unique_ptr<CaughtException>> caught(kThreads);
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
        workers.emplace_back([&caught, i] {
            try {
                // Odd numbers travel as the code and even ones in the text: thread 3 gives code 3,
                // thread 4 gives "even 4". A holder that reached the wrong slot would show.
                if (i % 2) throw TransferError("odd", i);
                throw std::runtime_error("even " + std::to_string(i));
            } catch (...) {
                caught[i] = CaptureCurrentException();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        try {
            RethrowCaughtException(std::move(caught[i]));
        } catch (const TransferError& e) {
            EXPECT_EQ(e.GetCode(), i);
        } catch (const CopiedStdException& e) {
            EXPECT_EQ(std::string(e.what()), "even " + std::to_string(i));
        }
    }
}

TEST(DescribeCurrentException, TextOfEachKind) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        const char* text;
    };
    const Case cases[] = {
        {"ExceptionPL", [] { throw ExceptionPL("The site masthead could not be verified: x"); },
         "The site masthead could not be verified: x"},
        {"std::exception", [] { throw std::logic_error("logic"); }, "logic"},
        {"member-less class", [] { throw DataOverflow(); }, "class DataOverflow"},
        {"fixed text", [] { throw EmptyStackPLException(); },
         "An attempt was made to access the top member of an empty StackPL."},
        {"unknown kind", [] { throw 3.5; }, "No diagnostic message available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.thrower();
        } catch (...) {
            // Called inside the handler, because the function takes the current exception and not
            // an argument.
            EXPECT_EQ(DescribeCurrentException(), c.text);
        }
    }
    // No exception is being handled any more, which gives the same fallback text as an unknown
    // kind.
    EXPECT_EQ(DescribeCurrentException(), "No diagnostic message available");
}

}  // namespace
