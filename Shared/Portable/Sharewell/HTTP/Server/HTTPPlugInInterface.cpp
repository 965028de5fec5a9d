/*
 * Carries one request between a plug-in's thread and the connection through two bounded buffers,
 * with one mutex and one condition variable for both directions. Body bytes enter through
 * OfferBody, into the spool's file or into memory, and leave through Read, the file's bytes first.
 * Response bytes enter through Write, which tells the listener, and leave through TakeOutput.
 * Attach must come before the plug-in is launched; Finish ends the plug-in's side and Abort the
 * connection's, in either order.
 */
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlugInSlots.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/Log/StatusUpdater.h"

PlugInChannelListener::~PlugInChannelListener() = default;

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The request and the URL are held by value, so they stay readable after the connection has gone.
// The status updater is only referenced and must outlive the channel.
HTTPPlugInInterface::HTTPPlugInInterface(const HTTPRequest& request, const std::string& url,
                                         std::uint32_t clientAddress, StatusUpdater& status, std::int64_t readTimeout,
                                         std::int64_t writeTimeout)
    : request_(request),
      url_(url),
      clientAddress_(clientAddress),
      status_(status),
      writeTimeout_(writeTimeout),
      readTimeout_(readTimeout) {}

HTTPPlugInInterface::~HTTPPlugInInterface() {
    ReleaseSlot();
    if (spool_ && spooled_) spool_->End(*spooled_);
}

// Moving the pointer out under the lock gives the slot to one caller only, so Finish followed by
// the destructor releases it once. Release itself runs without the channel's lock.
void HTTPPlugInInterface::ReleaseSlot() {
    std::shared_ptr<PlugInSlots> slots;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots = std::move(slots_);
    }
    if (slots) slots->Release(clientAddress_);
}

void HTTPPlugInInterface::TakeSlot(std::shared_ptr<PlugInSlots> slots) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_ = std::move(slots);
}

// The caller must hold mutex_. CheckAbort takes the lock itself, so a method that already holds it
// has to call this one instead: the mutex is not recursive.
void HTTPPlugInInterface::ThrowIfAborted() const {
    if (aborted_) throw HTTPPlugInAbortException();
}

bool HTTPPlugInInterface::IsAborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

void HTTPPlugInInterface::CheckAbort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    ThrowIfAborted();
}

const char* HTTPPlugInInterface::GetHeader(const char* name) {
    CheckAbort();
    return request_.FindHeader(name ? name : "");
}

std::vector<std::string> HTTPPlugInInterface::GetHeaderNames() {
    CheckAbort();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < request_.GetHeaderCount(); ++i) names.emplace_back(request_.GetHeaderName(i));
    return names;
}

std::vector<std::string> HTTPPlugInInterface::GetHeaderValues() {
    CheckAbort();
    std::vector<std::string> values;
    for (std::size_t i = 0; i < request_.GetHeaderCount(); ++i) values.emplace_back(request_.GetHeaderValue(i));
    return values;
}

const char* HTTPPlugInInterface::GetMethod() {
    CheckAbort();
    return request_.MethodName();
}

std::int64_t HTTPPlugInInterface::GetContentLength() {
    CheckAbort();
    return static_cast<std::int64_t>(request_.contentLength);
}

std::uint32_t HTTPPlugInInterface::GetClientAddress() {
    CheckAbort();
    return clientAddress_;
}

const Stringy& HTTPPlugInInterface::GetURL() {
    CheckAbort();
    return url_;
}

StatusUpdater& HTTPPlugInInterface::GetStatusUpdater() {
    CheckAbort();
    return status_;
}

void HTTPPlugInInterface::SetReadTimeout(std::int64_t microseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ThrowIfAborted();
    readTimeout_ = microseconds;
}

// Runs with mutex_ held, so the listener must not call back into the channel's locking methods
// from PlugInChannelChanged.
void HTTPPlugInInterface::NotifyListenerLocked() {
    if (listener_) listener_->PlugInChannelChanged();
}

std::size_t HTTPPlugInInterface::Write(ConstData data) {
    std::lock_guard<std::mutex> lock(mutex_);
    ThrowIfAborted();
    if (data.empty()) return 0;
    // The manager's own thread cannot wait for itself to send, so it may
    // queue without bound.
    const bool unbounded = std::this_thread::get_id() == loopThread_;
    // An unbounded write may have left more than the capacity queued; the test keeps the
    // subtraction from wrapping. With 262000 of 262144 bytes queued, a write of 1000 takes 144.
    const std::size_t room = output_.size() < kOutputCapacity ? kOutputCapacity - output_.size() : 0;
    const std::size_t taken = unbounded ? data.size() : std::min(room, data.size());
    if (taken == 0) return 0;
    const bool wasEmpty = output_.empty();
    output_.append(data.begin, taken);
    written_ = true;
    // Only the step from empty to waiting is announced, as one TakeOutput fetches everything
    // queued by then. The same step starts the clock for the write time-out.
    if (wasEmpty) {
        outputWaitingSince_ = Clock::now();
        NotifyListenerLocked();
    }
    return taken;
}

bool HTTPPlugInInterface::Read(MutableData target, std::size_t& bytesRead) {
    bytesRead = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    ThrowIfAborted();
    // The last test lets a request without a body through at once, since 0 bytes arrived already
    // equal a content length of 0.
    const auto ready = [&] {
        return aborted_ || bodyEnded_ || spoolRead_ < spoolWritten_ || !body_.empty() || bodyFailed_ ||
               bodyArrived_ >= request_.contentLength;
    };
    if (readTimeout_ > 0) {
        if (!changed_.wait_for(lock, std::chrono::microseconds(readTimeout_), ready)) return false;
    } else {
        changed_.wait(lock, ready);
    }
    ThrowIfAborted();
    // Tested before the buffers, so bytes that have arrived but were not read are withheld too
    // once the plug-in has ended the body.
    if (bodyEnded_) return false;
    if (spoolRead_ < spoolWritten_) {
        // The plug-in runs once spooling has ended: the file no longer grows.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), spoolWritten_ - spoolRead_));
        const ssize_t got = ::pread(spoolFile_.Get(), target.begin, want, static_cast<off_t>(spoolRead_));
        // The accounting says there are bytes here, so even an end of file is a failure. The body
        // is marked failed and the file is not read again.
        if (got <= 0) {
            status_.LogMessage("HTTPPlugInInterface: the spooled body of a request from " +
                               DottedIPv4Address(clientAddress_) + " cannot be read back");
            bodyFailed_ = true;
            spoolRead_ = spoolWritten_;
            return false;
        }
        bytesRead = static_cast<std::size_t>(got);
        spoolRead_ += bytesRead;
        return true;
    }
    if (body_.empty()) return !bodyFailed_;  // true at the end of the body
    bytesRead = std::min(body_.size(), target.size());
    std::memcpy(target.begin, body_.data(), bytesRead);
    body_.erase(0, bytesRead);
    // Set when OfferBody or BodyRoom ran out of room. Clearing it gives one notification for each
    // time the connection was held up, not one for each Read.
    if (listenerWantsBodyRoom_) {
        listenerWantsBodyRoom_ = false;
        NotifyListenerLocked();
    }
    return true;
}

void HTTPPlugInInterface::EndBody() {
    std::lock_guard<std::mutex> lock(mutex_);
    bodyEnded_ = true;
    changed_.notify_all();
}

std::uint64_t HTTPPlugInInterface::GetBodyArrived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodyArrived_;
}

// Meant to be called repeatedly while output is queued: each call waits 10 ms at most and returns
// quietly until the time-out is reached.
void HTTPPlugInInterface::PollOutput() {
    std::unique_lock<std::mutex> lock(mutex_);
    ThrowIfAborted();
    if (output_.empty()) return;
    NotifyListenerLocked();
    // Comparing the count of takes shows movement even when a new Write has refilled the buffer
    // before this thread wakes.
    const std::uint64_t before = outputTaken_;
    changed_.wait_for(lock, std::chrono::milliseconds(10), [&] { return aborted_ || outputTaken_ != before; });
    ThrowIfAborted();
    if (outputTaken_ != before || output_.empty()) return;
    // A take empties the whole buffer and the next Write restarts the clock, so this measures the
    // time without movement. A time-out of 300000000 raises after 300 seconds.
    if (writeTimeout_ > 0 && Clock::now() - outputWaitingSince_ > std::chrono::microseconds(writeTimeout_))
        throw HTTPPlugInTimeoutException();
}

void HTTPPlugInInterface::Log(const char* prefix, const char* text) {
    CheckAbort();
    std::string line = "(" + DottedIPv4Address(clientAddress_) + ") ";
    line += prefix ? prefix : "";
    line += "(";
    line += url_.view();
    line += ") ";
    line += text ? text : "";
    status_.LogMessage(line);
}

void HTTPPlugInInterface::Finish() {
    std::shared_ptr<HTTPPlugInInterface> hold;  // may be the last reference: released on return
    bool aborted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold = std::move(plugInHold_);
        aborted = aborted_;
        // The listener hears of the end once, and not after an abort.
        if (!aborted && !finished_) {
            finished_ = true;
            NotifyListenerLocked();
        }
        // Set after an abort as well, so that WaitFinished sees the plug-in end. The exception
        // waits until the slot has been given back.
        finished_ = true;
        changed_.notify_all();
    }
    ReleaseSlot();
    if (aborted) throw HTTPPlugInAbortException();
}

// The object holds a reference to itself here. Finish or DropPlugInHold must break the cycle, or
// the channel is never destroyed.
void HTTPPlugInInterface::HoldForPlugIn(std::shared_ptr<HTTPPlugInInterface> self) {
    std::lock_guard<std::mutex> lock(mutex_);
    plugInHold_ = std::move(self);
}

void HTTPPlugInInterface::DropPlugInHold() {
    // Declared before the lock so that it is destroyed after it: dropping the last reference with
    // the mutex held would destroy a locked mutex.
    std::shared_ptr<HTTPPlugInInterface> hold;
    std::lock_guard<std::mutex> lock(mutex_);
    hold = std::move(plugInHold_);
}

// Must run on the connection manager's thread, because Write lifts its limit for the thread noted
// here. The listener is not owned and must live until Abort has forgotten it.
void HTTPPlugInInterface::Attach(PlugInChannelListener& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = &listener;
    loopThread_ = std::this_thread::get_id();
}

void HTTPPlugInInterface::SpoolBody(std::shared_ptr<BodySpool> spool, DescriptorHandle file,
                                    std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An earlier body's share is given back before its record is replaced; the destructor ends
    // only the latest one.
    if (spool_ && spooled_) spool_->End(*spooled_);
    spool_ = std::move(spool);
    spooled_ = &spool_->Begin(clientAddress);
    spoolFile_ = std::move(file);
    spooling_ = true;
}

bool HTTPPlugInInterface::IsSpoolingBody() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spooling_;
}

BodySpool::Cut HTTPPlugInInterface::GetSpoolCut() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spooled_ ? spooled_->GetCut() : BodySpool::Cut::kNone;
}

// Needs mutex_ held. Once spooling_ is cleared here, only another SpoolBody sets it again.
std::size_t HTTPPlugInInterface::SpoolLocked(ConstData data) {
    // The channel's lock, then the spool's: the spool never calls back.
    if (!body_.empty() || !spool_->Reserve(*spooled_, data.size())) {
        spooling_ = false;
        return 0;
    }
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::pwrite(spoolFile_.Get(), data.begin + written, data.size() - written,
                                        static_cast<off_t>(spoolWritten_ + written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            spooling_ = false;
            break;
        }
        written += static_cast<std::size_t>(result);
    }
    // The whole length was reserved beforehand. If 600 of 1000 bytes are written before the file
    // fails, 400 are given back here and OfferBody puts those into memory.
    spool_->GiveBack(*spooled_, data.size() - written);
    spoolWritten_ += written;
    return written;
}

std::size_t HTTPPlugInInterface::OfferBody(ConstData data) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t spooled = 0;
    if (spooling_) {
        spooled = SpoolLocked(data);
        bodyArrived_ += spooled;
        if (spooled == data.size()) {
            if (bodyArrived_ >= request_.contentLength) spool_->Close(*spooled_);
            if (spooled > 0) changed_.notify_all();
            return spooled;
        }
        // What the file did not take continues in memory, in the same call and in order.
        data = ConstData(data.begin + spooled, data.end);
    }
    const std::size_t room = body_.size() < kBodyCapacity ? kBodyCapacity - body_.size() : 0;
    const std::size_t taken = std::min(room, data.size());
    // The caller keeps the rest and offers it again once told of room. Of 300000 bytes offered to
    // an empty memory buffer, 262144 are taken and 37856 stay behind.
    if (taken < data.size()) listenerWantsBodyRoom_ = true;
    if (taken + spooled == 0) return 0;
    body_.append(data.begin, taken);
    bodyArrived_ += taken;
    // Whole: the bytes it holds in the spool are its plug-in's, never cut.
    if (spooled_ && bodyArrived_ >= request_.contentLength) spool_->Close(*spooled_);
    changed_.notify_all();
    return taken + spooled;
}

std::size_t HTTPPlugInInterface::BodyBuffered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_.size() + static_cast<std::size_t>(spoolWritten_ - spoolRead_);
}

std::size_t HTTPPlugInInterface::BodyRoom() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Memory does not limit a spooled body, so a full buffer's worth is reported however much has
    // already arrived.
    if (spooling_) return kBodyCapacity;
    const std::size_t room = body_.size() < kBodyCapacity ? kBodyCapacity - body_.size() : 0;
    // Without this note Read would free room silently, and a connection that had stopped reading
    // would not hear of it.
    if (room == 0) listenerWantsBodyRoom_ = true;
    return room;
}

// Bytes that arrived before the failure can still be read; Read gives false once they are used up.
void HTTPPlugInInterface::BodyFailed() {
    std::lock_guard<std::mutex> lock(mutex_);
    bodyFailed_ = true;
    changed_.notify_all();
}

bool HTTPPlugInInterface::TakeOutput(std::string& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_.empty()) return false;
    target += output_;
    output_.clear();
    // PollOutput watches this count, so it has to change before the waiters are woken.
    ++outputTaken_;
    changed_.notify_all();
    return true;
}

// Finish leaves queued output in place, so there may still be bytes to take when this gives true.
bool HTTPPlugInInterface::IsFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

bool HTTPPlugInInterface::HasWritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

// Clearing the listener under the lock means no notification is running or can start once this
// returns. Read and PollOutput wake and raise, while WaitFinished goes on waiting for Finish.
void HTTPPlugInInterface::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    listener_ = nullptr;
    changed_.notify_all();
}

bool HTTPPlugInInterface::WaitFinished(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition variable is shared with body and output changes, so the predicate is needed to
    // ignore their wake-ups.
    return changed_.wait_for(lock, limit, [&] { return finished_; });
}
