#include "RootServer/PlugIn/RootServerSubsystems.h"

#include <string>

#include "RootServer/PlugIn/PlugInLogFunctor.h"

void ThrowHandlerUnavailable(const char* what, const GenericFunctor* log) {
    const std::string text = std::string(what) + " is not available in this server.";
    if (log) {
        try {
            log->LogRefusal(what, text);
        } catch (...) {
            // The request's connection may be gone; the reply says the same.
        }
    }
    throw PlugInHandlerUnavailable(text);
}
