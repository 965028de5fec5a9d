/*
 * Passes both kinds of text through Write, which differs between them only in the flag for
 * showing. The stream is held by reference and must outlive the updater.
 */
#include "Sharewell/Log/ConsoleStatusUpdater.h"

#include <utility>

#include "Sharewell/Log/LogStream.h"

ConsoleStatusUpdater::ConsoleStatusUpdater(std::ostream& out, Options options)
    : out_(out), options_(std::move(options)) {}

void ConsoleStatusUpdater::LogMessage(std::string_view text) { Write(text, options_.showLogLines); }

void ConsoleStatusUpdater::SetStatus(std::string_view text) { Write(text, options_.showStatus); }

bool ConsoleStatusUpdater::IsAbortRequested() { return options_.abortRequested && options_.abortRequested(); }

void ConsoleStatusUpdater::Write(std::string_view text, bool shown) {
    // Comes before the check of shown, so hidden texts are still logged.
    if (!options_.log.empty()) LogStream(options_.log) << text;
    if (!shown) return;
    out_ << text;
    // An empty text gives an empty line; back() must not be called on it.
    if (text.empty() || text.back() != '\n') out_ << '\n';
    out_.flush();
}
