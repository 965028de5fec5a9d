#include "RootServer/PlugIn/PlugInRequestFrame.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

constexpr const char* kUnhandledException = "Unhandled Exception";
constexpr const char* kClientRegisterUnhandled = "Error:\nUnhandled Exception in ClientRegisterPlugIn";

// A failure that escapes a handler answers the request as refused: its line
// is bounded per reason (the exception's type) as every refusal's is.
void LogIfAny(PlugInLogFunctor* log, const std::string& reason, const std::string& text, bool alreadyLogged) {
    if (log && !alreadyLogged) log->LogRefusal(reason, text);
}

void Reply(ClientWriter& writer, const std::string& text, int status) {
    WritePlainTextResponse(writer, ConstData(text), status);
}

}  // namespace

void AnswerPlugInFailure(ClientWriter& writer, PlugInLogFunctor* log, PlugInFailureStyle style) noexcept {
    try {
        bool standard = false;
        bool alreadyLogged = false;
        std::string text;
        const std::string reason = RefusalReasonOfCurrentException();
        try {
            throw;
        } catch (const PlugInHandlerUnavailable&) {
            // ThrowHandlerUnavailable logged it in its own words.
            standard = true;
            alreadyLogged = true;
            text = DescribeCurrentException();
        } catch (const std::exception&) {
            standard = true;
            text = DescribeCurrentException();
        } catch (...) {
            // No standard exception: each style answers its fixed text.
        }

        switch (style) {
            case PlugInFailureStyle::UnhandledException: Reply(writer, kUnhandledException, 500); break;
            case PlugInFailureStyle::LogWhat:
                if (!standard) text = kUnhandledException;
                LogIfAny(log, reason, text, alreadyLogged);
                Reply(writer, text, 500);
                break;
            case PlugInFailureStyle::ErrorText500:
                text = standard ? "Error:\n" + text : std::string(kUnhandledException);
                LogIfAny(log, reason, text, alreadyLogged);
                Reply(writer, text, 500);
                break;
            case PlugInFailureStyle::ClientRegister200:
                if (standard) {
                    text = "Error:\n" + text;
                    LogIfAny(log, reason, text, alreadyLogged);
                } else {
                    text = kClientRegisterUnhandled;
                }
                Reply(writer, text, 200);
                break;
        }
    } catch (...) {
        // The connection may be gone; nothing more can be said to the client.
    }
}

namespace {

// The frame; false when the handler handed the request back (only where
// that is allowed).
bool RunFrame(HTTPPlugInInterface& request, const char* logPrefix, PlugInFailureStyle style,
              const PlugInHandler& handler, bool mayHandBack) noexcept {
    {
        std::optional<HTTPClientWriter> writer;
        std::optional<PlugInLogFunctor> log;
        try {
            writer.emplace(request);
            if (logPrefix) log.emplace(request, logPrefix);
            handler(*writer, log ? &*log : nullptr);
        } catch (const PlugInRequestHandedBack&) {
            if (mayHandBack) return false;
            if (writer) AnswerPlugInFailure(*writer, log ? &*log : nullptr, style);
        } catch (...) {
            if (writer) AnswerPlugInFailure(*writer, log ? &*log : nullptr, style);
        }
        try {
            request.Finish();
        } catch (const HTTPPlugInAbortException&) {
            // The client left before the reply ended; nobody waits for it.
        } catch (...) {
            static LogRateLimit limit;
            std::string plugIn = logPrefix ? logPrefix : "";
            while (!plugIn.empty() && (plugIn.back() == ' ' || plugIn.back() == ':')) plugIn.pop_back();
            LogIgnoredFailure(limit, "Could not finish a request of the plug-in " + plugIn);
        }
    }
    return true;
}

}  // namespace

void RunPlugInRequestFrame(HTTPPlugInInterface& request, const char* logPrefix, PlugInFailureStyle style,
                           const PlugInHandler& handler) noexcept {
    RunFrame(request, logPrefix, style, handler, false);
}

bool RunPlugInRequestFrameHere(HTTPPlugInInterface& request, const char* logPrefix, PlugInFailureStyle style,
                               const PlugInHandler& handler) noexcept {
    return RunFrame(request, logPrefix, style, handler, true);
}

RootServerPlugIn::RootServerPlugIn(const char* path, const char* logPrefix, PlugInFailureStyle style)
    : HTTPPlugIn(path), logPrefix_(logPrefix), style_(style) {}

void RootServerPlugIn::Launch(HTTPPlugInInterface& request) {
    StartDetachedThread([this, &request] {
        RunPlugInRequestFrame(
            request, logPrefix_, style_,
            [this, &request](ClientWriter& writer, PlugInLogFunctor* log) { Serve(request, writer, log); });
    });
}
