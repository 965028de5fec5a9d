/*
 * Runs one HTTP request on a worker thread while the calling thread polls the caller's stop
 * object. The two entry points copy their arguments into a GetPostRequest and hand it to
 * RunTransfer, which makes the socket, starts HTTPThreadMain and waits through lookup, transfer
 * and end. Worker does the network and file work and leaves its outcome in the request;
 * HTTPThreadMain then copies that into the GetPostTransferState that both threads hold. The worker
 * connects only after SetMayConnect, so that a stop during the lookup can leave it behind. Status
 * and progress callbacks after "Looking up server" run on the worker thread.
 */
#include "Windows/GetPost/GetPostEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Windows/GetPost/ArrivalTimeBackChannel.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostResult.h"
#include "Windows/GetPost/GetPostSocket.h"
#include "Windows/GetPost/GetPostTransferState.h"
#include "Windows/GetPost/GetStopFunctor.h"
#include "Windows/GetPost/HeaderHandler.h"
#include "Windows/GetPost/ResponseHeaderParser.h"

namespace {

constexpr std::size_t kWorkerStackBytes = 1048576;
// The piece size for reading the posted file and for receiving: a file of 10000 bytes goes out as
// 4096, 4096 and 1808.
constexpr std::size_t kChunkBytes = 4096;
constexpr std::size_t kMaximumRequestLine = 4096;

// One request; made by the waiting thread, owned by the worker once it runs.
struct GetPostRequest {
    bool isPost = false;
    std::string host;
    std::uint16_t port = 80;
    std::string path;
    std::string fileToSend;
    std::string outputFile;
    // Not owned, like stop below: both belong to the caller, so the worker may use them only while
    // RunTransfer is still waiting.
    HeaderHandler* headerHandler = nullptr;
    GetPostProgressCallback progressCallback;
    GetPostStatusCallback statusCallback;
    GetStopFunctor* stop = nullptr;
    std::string authorization;
    std::string proxyAuthorization;
    // Room for the challenge text, handed to the response parser; MakeRequest turns a size below 1
    // into 1.
    std::size_t serverChallengeSize = 0;
    std::size_t proxyChallengeSize = 0;
    std::string proxyHost;
    std::uint16_t proxyPort = 0;
    int timeoutMilliseconds = -1;           // -1: wait as long as it takes
    std::int64_t maximumResponseBytes = 0;  // 0: any length
    // Starts as success, so a return that sets nothing means the request went well; the catch
    // blocks replace only this value and keep a more exact code.
    int result = kGetPostOK;
    // Stays 0 until a receive has been fed to the parser.
    int httpStatus = 0;
    std::string serverChallenge;
    std::string proxyChallenge;
};

// The one pointer that a new thread can be given. The request has a single owner, while the state
// is shared, so it lives until the later of the two threads lets go of it.
struct WorkerArgument {
    std::unique_ptr<GetPostRequest> request;
    std::shared_ptr<GetPostTransferState> state;
};

// Owns a stdio file and closes it at the end of its scope. It cannot be copied, since two owners
// would close the same file twice.
class OpenFile {
public:
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { Close(); }
    // Expects no file to be open, because the old handle is overwritten here.
    bool Open(const std::string& name, const char* mode) {
        file_ = std::fopen(name.c_str(), mode);
        return file_ != nullptr;
    }
    // False when buffered bytes could not be written out.
    bool Close() {
        // Without an open file this is a success, so Finish may close files that were never
        // opened, and the destructor may follow an earlier Close.
        bool good = true;
        if (file_) good = std::fclose(file_) == 0;
        file_ = nullptr;
        return good;
    }
    std::FILE* Get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
};

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// The progress callback takes an int: a count of 3000000000 is told as 2147483647 instead of
// wrapping round to a negative number.
int Saturate(std::int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int>(value); }

// True when the socket is ready for the events; false on a time-out, a poll
// failure, or when the waiting thread closed the socket for a stop.
bool WaitForSocket(GetPostTransferState& state, int socket, short events, int timeoutMilliseconds) {
    // The second entry watches the state's wake descriptor, so that a stop ends a wait that the
    // server would never end. A time-out of -1 makes poll wait without limit.
    pollfd watched[2] = {{socket, events, 0}, {state.GetWakeDescriptor(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched, 2, timeoutMilliseconds);
        // A signal is no failure; the wait begins again with the full time-out.
        if (ready < 0 && errno == EINTR) continue;
        // The wake descriptor is looked at even when the socket is ready too, so a server that
        // keeps sending cannot hold off a stop. An error on the socket counts as ready; the send
        // or receive that follows reports it.
        if (ready <= 0 || watched[1].revents != 0) return false;
        return true;
    }
}

bool ConnectSocket(GetPostTransferState& state, int socket, const sockaddr_in& address, int timeoutMilliseconds) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // On a non-blocking socket EINPROGRESS is the usual answer. After EINTR the connection attempt
    // goes on as well, so both cases wait for its end instead of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!WaitForSocket(state, socket, POLLOUT, timeoutMilliseconds)) return false;
    // Writable says only that the attempt has ended. SO_ERROR tells how: 0 for a connection, or an
    // error number, for example when the server refused.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Sends everything, waiting up to the time-out whenever the socket is full,
// as a blocking send with a send time-out does.
bool SendAll(GetPostTransferState& state, int socket, const char* data, std::size_t size, int timeoutMilliseconds) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a connection closed by the server an error return; otherwise SIGPIPE
        // would by default end the whole program.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take only part of the data, so the loop goes on with the rest.
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // A full send buffer is waited out. Each wait gets the whole time-out, which therefore
        // bounds one stall and not the sending as a whole.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitForSocket(state, socket, POLLOUT, timeoutMilliseconds))
            continue;
        return false;
    }
    return true;
}

// One receive: -1 on an error or time-out, 0 when the server closed.
ssize_t ReceiveSome(GetPostTransferState& state, int socket, char* buffer, std::size_t size, int timeoutMilliseconds,
                    ArrivalTimeBackChannel* channel, bool sendRecords) {
    for (;;) {
        // The socket does not block, so the wait and its time-out have to come from poll before
        // the read.
        if (!WaitForSocket(state, socket, POLLIN, timeoutMilliseconds)) return -1;
        const ssize_t received = SocketReadSome(socket, buffer, size, channel, sendRecords);
        // A socket reported as ready may still have nothing to read; that means waiting again, not
        // an error.
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return received;
    }
}

// Holds the steps of one request. It keeps references, so the request and the state must outlive
// it, and Finish must follow Run before the outcome is read from the request.
class Worker {
public:
    Worker(GetPostRequest& request, GetPostTransferState& state) : r_(request), state_(state) {}

    void Run() {
        // Checked before anything touches the network, so a missing file to post never leads to a
        // connection.
        if (r_.isPost && !OpenFileToSend()) return;
        // Through a proxy only the connection goes to the proxy's name and port; the request head
        // is still composed from the real host and port.
        const bool viaProxy = ShouldUseProxy(r_.proxyHost, r_.host);
        const std::string& name = viaProxy ? r_.proxyHost : r_.host;
        const std::uint16_t port = viaProxy ? r_.proxyPort : r_.port;
        // Ends before the lookup is announced. RunTransfer copes with that by also watching for
        // the worker's end in its first phase.
        if (name.empty()) {
            r_.result = kGetPostBadServerName;
            return;
        }
        state_.SetLookupStarted();
        in_addr address{};
        const bool found = ResolveIPv4(name, address);
        // Announced for a failed lookup too, since the waiting thread needs this signal to go on.
        // The failure itself is reported below, past the gate, because Fail asks the caller's stop
        // object, which may be gone until the gate opens.
        state_.SetLookupFinished();
        // The gate between the threads. The worker leaves this loop when the caller has committed
        // to wait for its end, or when the caller has given up.
        while (!state_.MayConnect()) {
            if (state_.IsAbortRequested()) return;  // the caller has gone: touch nothing of it
            state_.WaitForMayConnect(std::chrono::milliseconds(1));
        }
        if (!found) return Fail(kGetPostBadServerName);
        if (!Status("Connecting to server")) return;
        socket_ = state_.GetSocket();
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr = address;
        if (!ConnectSocket(state_, socket_, target, r_.timeoutMilliseconds)) return Fail(kGetPostConnect);
        // Keeps the request line within bounds, with 100 characters allowed for the rest. For a
        // host of 9 characters a path of 3986 passes (4095 in all) and one of 3987 is refused
        // (4096).
        if (r_.host.size() + r_.path.size() + 100 >= kMaximumRequestLine) {
            r_.result = kGetPostBadURL;
            return;
        }
        std::string request = ComposeRequestHead(r_.isPost ? "POST" : "GET", viaProxy, r_.host, r_.port, r_.path,
                                                 r_.isPost ? fileSize_ : -1, r_.authorization, r_.proxyAuthorization);
        // The handler's lines must come before the empty line added next, which ends the head.
        if (r_.headerHandler) r_.headerHandler->WriteRequestHeaders(request);
        request += "\r\n";
        if (!Status("Sending request")) return;
        if (!SendAll(state_, socket_, request.data(), request.size(), r_.timeoutMilliseconds))
            return Fail(kGetPostSend);
        if (r_.isPost) {
            if (!SendFile() || !Status("Waiting for response")) return;
            // Opened only after the request went out, because "wb" empties an existing file: a
            // refused connection leaves the old contents alone.
            if (!r_.outputFile.empty()) output_.Open(r_.outputFile, "wb");  // the reply is optional: go on without
        } else if (!r_.outputFile.empty() && !output_.Open(r_.outputFile, "wb")) {
            return Fail(kGetPostFileOpen);
        }
        ReceiveResponse();
    }

    // Closes the files; a failed flush of the output file counts as a write failure.
    void Finish() {
        input_.Close();
        // Closing writes out what stdio still buffers, so a full disk may show only here. An
        // earlier failure keeps its own code. A worker that was left behind has no output file
        // open, so it does not reach Fail and the caller's stop object.
        if (!output_.Close() && r_.result == kGetPostOK) Fail(kGetPostFileOpen);
        r_.serverChallenge = parser_.GetServerChallenge();
        r_.proxyChallenge = parser_.GetProxyChallenge();
    }

private:
    // A stop closes the socket under the worker, which makes the running call fail. Asking the
    // stop object here turns that failure into kGetPostStopped instead of a network error.
    void Fail(int code) { r_.result = r_.stop->IsStopRequested() ? kGetPostStopped : code; }

    bool Status(const char* text) {
        // A missing callback counts as a yes.
        if (r_.statusCallback && !r_.statusCallback(text)) {
            r_.result = kGetPostStopped;
            return false;
        }
        return true;
    }

    bool Progress(std::int64_t count) {
        if (r_.progressCallback && !r_.progressCallback(Saturate(count))) {
            r_.result = kGetPostStopped;
            return false;
        }
        return true;
    }

    bool OpenFileToSend() {
        struct stat status {};
        // Whatever makes stat fail is reported as a file that was not found.
        if (::stat(r_.fileToSend.c_str(), &status) != 0) {
            r_.result = kGetPostFileNotFound;
            return false;
        }
        // A directory opens for reading here but has no bytes to give.
        if (S_ISDIR(status.st_mode) || !input_.Open(r_.fileToSend, "rb")) {
            r_.result = kGetPostFileOpen;
            return false;
        }
        // Announced to the server as the length of the body.
        fileSize_ = status.st_size;
        return true;
    }

    bool SendFile() {
        char chunk[kChunkBytes];
        std::int64_t sent = 0;
        for (;;) {
            const std::size_t read = std::fread(chunk, 1, sizeof chunk, input_.Get());
            // Nothing read means either the end of the file or an error, and ferror tells them
            // apart. A short last piece is still sent first.
            if (read == 0) {
                if (std::ferror(input_.Get())) {
                    // The announced length cannot be met: end rather than leave the server waiting.
                    Fail(kGetPostFileOpen);
                    return false;
                }
                break;
            }
            // Counted before the piece is sent, so the callback hears the total including this
            // piece: 4096, 8192 and 10000 for a file of 10000 bytes.
            sent += static_cast<std::int64_t>(read);
            if (!Status("Sending data") || !Progress(sent)) return false;
            if (!SendAll(state_, socket_, chunk, read, r_.timeoutMilliseconds)) {
                Fail(kGetPostSend);
                return false;
            }
        }
        return true;
    }

    // Feeds the parser until the head is complete, then treats what is left of that receive, and
    // each later one, as body. It ends when the server closes, when an announced length has been
    // met, or on a failure.
    void ReceiveResponse() {
        char buffer[kChunkBytes];
        // A POST reads one byte less per receive, as it always has.
        const std::size_t chunkSize = r_.isPost ? kChunkBytes - 1 : kChunkBytes;
        bool headersComplete = false;
        // Still false for the receive that completes the head, so arrival records start with the
        // receive after it.
        bool sendRecords = false;
        bool skipLineFeed = false;
        bool lengthGiven = false;
        // The body bytes still to come; used only when the head gave a length.
        std::int64_t expected = 0;
        std::int64_t bodyReceived = 0;  // told to the progress callback, with or without a length
        for (;;) {
            const ssize_t received = ReceiveSome(state_, socket_, buffer, chunkSize, r_.timeoutMilliseconds,
                                                 r_.isPost ? nullptr : &channel_, sendRecords);
            if (received < 0) return Fail(kGetPostReceive);
            if (received == 0) return;  // the server closed the connection
            const char* body = buffer;
            std::size_t count = static_cast<std::size_t>(received);
            bool checkEnd = headersComplete;
            if (!headersComplete) {
                const std::size_t taken = parser_.Feed(buffer, count);
                // Taken after each piece of the head, so a connection that closes before the head
                // is complete still reports the status read so far.
                r_.httpStatus = parser_.GetStatus();
                if (!parser_.IsComplete()) continue;
                headersComplete = true;
                if (r_.headerHandler) {
                    r_.headerHandler->HandleResponseHeadersAsSent(parser_.GetHeadAsSent().c_str());
                    r_.headerHandler->HandleResponseHeaders(parser_.GetHead().c_str());
                    // Asked after the handler has seen the headers, because the server's wish for
                    // the records comes with them. A POST sends none.
                    sendRecords = !r_.isPost && r_.headerHandler->WantsBackChannel();
                }
                lengthGiven = parser_.IsContentLengthGiven();
                expected = parser_.GetContentLength();
                // Refused on the announcement alone, before a byte of the body is written.
                if (lengthGiven && TooLong(expected)) return Fail(kGetPostTooLong);
                skipLineFeed = parser_.EndedWithCR();
                body += taken;
                count -= taken;
                // With nothing after the head in this receive the end is not tested yet, even for
                // a length of 0. Where the head stopped at its last CR, the next receive brings
                // the LF.
                checkEnd = count > 0;
            }
            if (skipLineFeed && count > 0) {
                if (*body == '\n') {
                    ++body;
                    --count;
                }
                // Cleared after one look, so a line feed that truly starts the body after that is
                // kept.
                skipLineFeed = false;
            }
            // With 2 bytes announced and "abEXTRA" received, count becomes 2. The lower bound of 0
            // keeps a negative remainder from turning into a huge size_t.
            if (lengthGiven)  // bytes past the announced length are not part of this body
                count = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(count), std::max<std::int64_t>(expected, 0)));
            if (count > 0) {
                // Tested before writing, so the file never grows past the bound: with a bound of
                // 100, 60 bytes taken and 50 new ones, none of the 50 is written.
                if (TooLong(bodyReceived + static_cast<std::int64_t>(count))) return Fail(kGetPostTooLong);
                // Without an output file the bytes are counted but dropped, and neither callback
                // is called for them.
                if (output_ && !WriteBody(body, count, bodyReceived)) return;
                bodyReceived += static_cast<std::int64_t>(count);
                if (lengthGiven) expected -= static_cast<std::int64_t>(count);
            }
            // The requests ask for Keep-Alive, so a server may leave the connection open; waiting
            // for it to close would run into the time-out.
            if (checkEnd && lengthGiven && expected <= 0) return;
        }
    }

    bool TooLong(std::int64_t bodyBytes) const {
        // A body of exactly the bound is allowed, and a bound of 0 or less is no bound.
        return r_.maximumResponseBytes > 0 && bodyBytes > r_.maximumResponseBytes;
    }

    bool WriteBody(const char* body, std::size_t count, std::int64_t receivedBefore) {
        // Told before the piece is written, with the count before it: two pieces of 3 bytes give 0
        // and 3. The reply to a POST is written without these calls.
        if (!r_.isPost && (!Status("Receiving data") || !Progress(receivedBefore))) return false;
        if (std::fwrite(body, 1, count, output_.Get()) != count) {
            Fail(kGetPostFileOpen);
            return false;
        }
        return true;
    }

    GetPostRequest& r_;
    GetPostTransferState& state_;
    ArrivalTimeBackChannel channel_;  // its clock starts with the worker
    // Initialized from r_, so r_ must stay declared above it: members are initialized in the order
    // of their declaration.
    ResponseHeaderParser parser_{r_.serverChallengeSize, r_.proxyChallengeSize};
    OpenFile input_;
    OpenFile output_;
    // Borrowed from the state; the worker does not close it.
    int socket_ = -1;
    std::int64_t fileSize_ = 0;
};

// The body of both workers (GET and POST differ only in the request); the
// thread's exit value is always null.
void* HTTPThreadMain(void* argument) {
    // Takes ownership at once, so the argument is freed on every way out.
    std::unique_ptr<WorkerArgument> owned(static_cast<WorkerArgument*>(argument));
    // Moved to a local so that the state is still there after owned is reset below.
    std::shared_ptr<GetPostTransferState> state = std::move(owned->state);
    GetPostRequest& request = *owned->request;
    try {
        Worker worker(request, *state);
        // The inner try lets Finish run after an exception in Run, so the files are closed and the
        // challenges kept. The outer one covers the constructor and Finish itself; an exception
        // that left the thread function would end the program.
        try {
            worker.Run();
        } catch (...) {
            if (request.result == kGetPostOK) request.result = kGetPostException;
        }
        worker.Finish();
    } catch (...) {
        if (request.result == kGetPostOK) request.result = kGetPostException;
    }
    try {
        // Recorded before the end is announced, because the waiting thread reads these values as
        // soon as it sees that end.
        state->RecordResult(request.result, request.httpStatus, request.serverChallenge, request.proxyChallenge);
    } catch (...) {
        // Copying the challenge texts can run out of memory; the second attempt leaves them empty.
        state->RecordResult(kGetPostException, request.httpStatus, {}, {});
    }
    // Destroys the copies of the caller's callbacks while the caller is still waiting, not after
    // it has gone on.
    owned.reset();
    state->SetWorkerEnded();
    return nullptr;
}

// ShouldStop of the caller's object; one that throws counts as a stop.
bool AskShouldStop(GetStopFunctor& stop, bool& threw) {
    // threw is set but never cleared, so RunTransfer can tell at the end whether to return
    // kGetPostException or kGetPostStopped.
    try {
        return stop.ShouldStop();
    } catch (...) {
        threw = true;
        return true;
    }
}

// Between two polls of the stop object: a wait of up to 10 ms, cut short
// when the awaited change comes, so a finished request returns at once.
// (There is no window message queue to keep moving in these programs.)
template <class WaitForChange>
void WaitBetweenPolls(WaitForChange waitForChange) {
    waitForChange(std::chrono::milliseconds(10));
}

void CopyChallenge(char* buffer, int size, const std::string& text) {
    if (buffer && size > 0) CopyTextCut(buffer, size, text.c_str());
}

// Starts the worker and waits through three phases that differ in what a stop does: none is asked
// for in the first, the worker is left behind in the second, and its socket is closed in the
// third. Status and challenges are copied out only after a third phase without a stop.
int RunTransfer(std::unique_ptr<GetPostRequest> request, int* statusOut, GetStopFunctor& stop, char* serverChallenge,
                int serverChallengeSize, char* proxyChallenge, int proxyChallengeSize, int timeoutSeconds) {
    bool threw = false;
    std::shared_ptr<GetPostTransferState> state;
    try {
        request->stop = &stop;
        // Poll counts in milliseconds: 20 seconds become 20000, and anything below 1 becomes -1, a
        // wait without limit.
        request->timeoutMilliseconds = timeoutSeconds >= 1 ? timeoutSeconds * 1000 : -1;
        // Runs on the calling thread before a socket or a worker exists, so a refusal needs no
        // cleaning up.
        if (request->statusCallback && !request->statusCallback("Looking up server")) return kGetPostStopped;
        state = std::make_shared<GetPostTransferState>();
    } catch (...) {
        return kGetPostException;
    }
    // Non-blocking: the worker waits in poll, with the time-out that the
    // socket's send and receive time-outs would give, and wakes at once when
    // the socket is closed for a stop.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) return AskShouldStop(stop, threw) ? kGetPostStopped : kGetPostSocketCreate;
    // From here the descriptor is left to the state; neither this function nor the worker closes
    // it directly.
    state->SetSocket(socket);

    auto* argument = new (std::nothrow) WorkerArgument{std::move(request), state};
    if (!argument) return kGetPostException;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    pthread_t worker;
    const int started = ::pthread_create(&worker, &attributes, HTTPThreadMain, argument);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error number instead of setting errno. The thread never ran, so
    // the argument still belongs to this function.
    if (started != 0) {
        delete argument;
        return kGetPostThreadErrnoBase + started;
    }

    // Phase 1: until the worker starts its lookup (or ends before it).
    while (!state->IsLookupStarted()) {
        // The worker can end without a lookup, for instance over a missing file to post. Its
        // recorded code is returned then.
        if (state->HasWorkerEnded()) {
            ::pthread_join(worker, nullptr);
            return state->IsDone() ? state->GetResult() : kGetPostWorkerEnded;
        }
        state->WaitForLookupStarted(std::chrono::milliseconds(1));
    }
    // Phase 2: the lookup cannot be interrupted; a stop leaves the worker to
    // finish on its own.
    while (!state->IsLookupFinished() && !state->HasWorkerEnded()) {
        if (AskShouldStop(stop, threw)) {
            // The worker finds this flag when its lookup returns. SetMayConnect is never called on
            // this path, so it cannot get past its gate to the caller's objects. Detaching instead
            // of joining spares the caller the rest of the lookup.
            state->SetAbortRequested();
            state->CloseSocketForStop();
            ::pthread_detach(worker);
            return threw ? kGetPostException : kGetPostStopped;
        }
        WaitBetweenPolls([&](std::chrono::milliseconds limit) { state->WaitForLookupFinished(limit); });
    }
    // A promise to the worker: from here this function returns only after the worker has ended, so
    // the stop object, the handler and the callbacks stay valid for it.
    state->SetMayConnect();
    // Phase 3: until the worker ends; a stop closes the socket under it.
    bool closedForStop = false;
    while (!state->HasWorkerEnded()) {
        // Asked no more once it has said stop. The loop still waits for the worker's end, because
        // the worker may be using the caller's objects.
        if (!closedForStop && AskShouldStop(stop, threw)) {
            state->CloseSocketForStop();
            closedForStop = true;
        }
        WaitBetweenPolls([&](std::chrono::milliseconds limit) { state->WaitForWorkerEnded(limit); });
    }
    ::pthread_join(worker, nullptr);
    // A stop wins over whatever the worker recorded, and the caller's status and challenge buffers
    // are left as they were.
    if (closedForStop) return threw ? kGetPostException : kGetPostStopped;
    // Filled for failures as well, so a time-out in the middle of the body still tells the status
    // that came with the head.
    if (statusOut) *statusOut = state->GetHttpStatus();
    CopyChallenge(serverChallenge, serverChallengeSize, state->GetServerChallenge());
    CopyChallenge(proxyChallenge, proxyChallengeSize, state->GetProxyChallenge());
    return state->GetResult();
}

// Copies the texts and callbacks, because a worker left behind during its lookup can outlive the
// caller's own. Null texts become empty ones.
std::unique_ptr<GetPostRequest> MakeRequest(const char* host, std::uint16_t port, const char* path,
                                            const char* outputFile, HeaderHandler* headerHandler,
                                            const GetPostProgressCallback& progressCallback,
                                            const GetPostStatusCallback& statusCallback, const char* authorization,
                                            const char* proxyAuthorization, int serverChallengeSize,
                                            int proxyChallengeSize, const char* proxyHost, std::uint16_t proxyPort) {
    auto request = std::make_unique<GetPostRequest>();
    request->host = TextOrEmpty(host);
    request->port = port;
    request->path = TextOrEmpty(path);
    request->outputFile = TextOrEmpty(outputFile);
    request->headerHandler = headerHandler;
    request->progressCallback = progressCallback;
    request->statusCallback = statusCallback;
    request->authorization = TextOrEmpty(authorization);
    request->proxyAuthorization = TextOrEmpty(proxyAuthorization);
    request->serverChallengeSize = serverChallengeSize > 0 ? static_cast<std::size_t>(serverChallengeSize) : 1;
    request->proxyChallengeSize = proxyChallengeSize > 0 ? static_cast<std::size_t>(proxyChallengeSize) : 1;
    request->proxyHost = TextOrEmpty(proxyHost);
    request->proxyPort = proxyPort;
    return request;
}

}  // namespace

int RunHTTPGetThread(const char* host, std::uint16_t port, const char* path, const char* outputFile,
                     HeaderHandler* headerHandler, int* statusOut, const GetPostProgressCallback& progressCallback,
                     const GetPostStatusCallback& statusCallback, GetStopFunctor& stop, const char* authorization,
                     const char* proxyAuthorization, char* serverChallenge, int serverChallengeSize,
                     char* proxyChallenge, int proxyChallengeSize, const char* proxyHost, std::uint16_t proxyPort,
                     int timeoutSeconds, std::int64_t maximumResponseBytes) {
    std::unique_ptr<GetPostRequest> request;
    // Copying strings and callbacks may throw, and the engine promises its callers a code instead.
    try {
        request =
            MakeRequest(host, port, path, outputFile, headerHandler, progressCallback, statusCallback, authorization,
                        proxyAuthorization, serverChallengeSize, proxyChallengeSize, proxyHost, proxyPort);
        request->maximumResponseBytes = maximumResponseBytes;
    } catch (...) {
        return kGetPostException;
    }
    return RunTransfer(std::move(request), statusOut, stop, serverChallenge, serverChallengeSize, proxyChallenge,
                       proxyChallengeSize, timeoutSeconds);
}

int RunHTTPPostThread(const char* host, std::uint16_t port, const char* path, const char* fileToSend,
                      const char* outputFile, HeaderHandler* headerHandler, int* statusOut,
                      const GetPostProgressCallback& progressCallback, const GetPostStatusCallback& statusCallback,
                      GetStopFunctor& stop, const char* authorization, const char* proxyAuthorization,
                      char* serverChallenge, int serverChallengeSize, char* proxyChallenge, int proxyChallengeSize,
                      const char* proxyHost, std::uint16_t proxyPort, int timeoutSeconds,
                      std::int64_t maximumResponseBytes) {
    std::unique_ptr<GetPostRequest> request;
    try {
        request =
            MakeRequest(host, port, path, outputFile, headerHandler, progressCallback, statusCallback, authorization,
                        proxyAuthorization, serverChallengeSize, proxyChallengeSize, proxyHost, proxyPort);
        request->maximumResponseBytes = maximumResponseBytes;
        // Set before RunTransfer, which moves the request to the worker; nothing here may touch it
        // after that.
        request->isPost = true;
        request->fileToSend = TextOrEmpty(fileToSend);
    } catch (...) {
        return kGetPostException;
    }
    return RunTransfer(std::move(request), statusOut, stop, serverChallenge, serverChallengeSize, proxyChallenge,
                       proxyChallengeSize, timeoutSeconds);
}
