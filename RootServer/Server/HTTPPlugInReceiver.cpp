/*
 * Collects the whole reply in a file before sending it, because the Content-Length goes out ahead
 * of the body and is known only at the end. Begin resets the state, Receive appends data while
 * looking for the empty line, and End completes the header block and copies the file to the
 * request, so they must be called in that order.
 */
#include "RootServer/Server/HTTPPlugInReceiver.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Time/HTTPDate.h"

// temporary_ is declared before file_, so its location exists when file_ is constructed from it.
HTTPPlugInReceiver::HTTPPlugInReceiver(HTTPPlugInInterface& request)
    : request_(request), file_(temporary_.GetLocation()) {}

HTTPPlugInReceiver::~HTTPPlugInReceiver() {
    // Nothing may leave here: every failure is caught and logged.
    try {
        file_.Close();
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not close the reply file " + temporary_.GetLocation().GetSystemPath());
    }
}

void HTTPPlugInReceiver::Begin() {
    file_.SetSize(0);
    writer_.Attach(file_, 0);
    headerEnd_ = 0;
    lastLineEmpty_ = false;
    received_ = 0;
}

void HTTPPlugInReceiver::Receive(ConstData data) {
    request_.CheckAbort();
    if (headerEnd_ == 0) {
        // lastLineEmpty_ means that nothing but '\r' came since the last '\n'; it is kept between
        // calls, so the empty line may be split over two pieces. "X-Result: ok\r\n\r\nbody" gives
        // headerEnd_ 16 and, of 20 bytes, a body of 4.
        for (std::size_t i = 0; i < data.size(); ++i) {
            const char c = data.begin[i];
            if (c == '\n') {
                if (lastLineEmpty_) {
                    headerEnd_ = received_ + i + 1;
                    break;
                }
                lastLineEmpty_ = true;
            } else if (c != '\r') {
                lastLineEmpty_ = false;
            }
        }
    }
    writer_.Write(data);
    received_ += data.size();
}

void HTTPPlugInReceiver::End() {
    // Output that ended within its headers gets the missing line ends: one '\n' after a finished
    // line, two after an open one. They count as header, so the body's length is 0.
    if (headerEnd_ == 0) {
        writer_.Write(ConstData(lastLineEmpty_ ? "\n" : "\n\n"));
        headerEnd_ = writer_.GetPosition();
    }
    const std::uint64_t size = file_.GetSize();
    const std::uint64_t contentLength = size - headerEnd_;

    // No empty line is added to this head, as the collected header lines continue it.
    std::string head = "HTTP/1.1 200 OK\n";
    char date[64];
    if (FormatHTTPDate(MutableData(date, sizeof date), true)) head += std::string("Date: ") + date + "\n";
    head += "Content-Length: " + std::to_string(contentLength) + "\n";
    WriteAll(ConstData(head));

    FileReader reader(file_, 0, size);
    std::vector<char> buffer(16384);
    while (reader.HasMore()) {
        const std::size_t got = reader.ReadSome(MutableData(buffer.data(), buffer.size()));
        if (got == 0) break;
        WriteAll(ConstData(buffer.data(), got));
    }
}

// Write may take part of the data or none; the rest is offered again after 10 ms, which blocks the
// caller meanwhile.
void HTTPPlugInReceiver::WriteAll(ConstData data) {
    while (!data.empty()) {
        const std::size_t taken = request_.Write(data);
        data = ConstData(data.begin + taken, data.end);
        if (!data.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
