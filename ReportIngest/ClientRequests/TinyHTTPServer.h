#pragma once
// A test HTTP server on 127.0.0.1 at an ephemeral port: answers every request
// with the status and body it is given and records what it received.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TinyHTTPServer {
public:
    struct Request {
        std::string head;  // request line and headers
        std::string body;
    };

    TinyHTTPServer();
    ~TinyHTTPServer();

    void Answer(int status, std::string body);
    std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Waits up to the time-out for at least count requests.
    std::vector<Request> WaitForRequests(std::size_t count, int milliseconds);

private:
    void Serve();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    int status_ = 200;
    std::string body_ = "Success";
    std::vector<Request> requests_;
    std::thread thread_;
};
