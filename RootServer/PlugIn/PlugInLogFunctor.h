#pragma once
// The log callback a plug-in hands to its handler. PlugInLogFunctor writes one
// status line per text through the request's connection:
//   "(" client address ") " prefix "(" request URL ") " text
// with the URL cut to kLoggedURLLength bytes (a request's URL may be as long
// as the request line limit lets it be, and the line is written per request).

#include <cstddef>
#include <string>
#include <string_view>

class HTTPPlugInInterface;

class GenericFunctor {
public:
    GenericFunctor() = default;
    GenericFunctor(const GenericFunctor&) = delete;
    GenericFunctor& operator=(const GenericFunctor&) = delete;
    virtual ~GenericFunctor();

    virtual void Log(std::string_view text) const = 0;
    // The line of a refused request. The reason is a text of the code (a
    // fixed text, an exception's type), never text a client sent; lines of
    // one reason are bounded per interval (PlugInRefusalLog.h). Here: Log.
    virtual void LogRefusal(std::string_view reason, std::string_view text) const;
};

class PlugInLogFunctor : public GenericFunctor {
public:
    static constexpr std::size_t kLoggedURLLength = 400;

    // The request must outlive the functor.
    PlugInLogFunctor(HTTPPlugInInterface& request, const char* prefix);

    void Log(std::string_view text) const override;
    // As Log, the text without its leading and trailing line breaks, when
    // the refusal log admits the prefix's reason; the line then counts the
    // refusals of that reason left out since its last line.
    void LogRefusal(std::string_view reason, std::string_view text) const override;
    const std::string& GetPrefix() const { return prefix_; }

private:
    void WriteLine(std::string_view text, const std::string& note) const;

    HTTPPlugInInterface& request_;
    std::string prefix_;
};
