#include "RootServer/Server/RootServerHandlers.h"

#include "RootServer/Server/PlugInLogFunctor.h"

RootServerHandlers& GetRootServerHandlers() {
    static RootServerHandlers handlers;
    return handlers;
}

void ThrowHandlerUnavailable(const char* what, GenericFunctor* log) {
    const std::string text = std::string(what) + " is not available in this server.";
    if (log) {
        try {
            log->Log(text);
        } catch (...) {
            // The request's connection may be gone; the reply says the same.
        }
    }
    throw PlugInHandlerUnavailable(text);
}
