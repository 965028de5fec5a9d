#pragma once
// The log callback a plug-in hands to its handler. PlugInLogFunctor writes one
// status line per text through the request's connection:
//   "(" client address ") " prefix "(" request URL ") " text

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
};

class PlugInLogFunctor : public GenericFunctor {
public:
    // The request must outlive the functor.
    PlugInLogFunctor(HTTPPlugInInterface& request, const char* prefix);

    void Log(std::string_view text) const override;
    const std::string& GetPrefix() const { return prefix_; }

private:
    HTTPPlugInInterface& request_;
    std::string prefix_;
};
