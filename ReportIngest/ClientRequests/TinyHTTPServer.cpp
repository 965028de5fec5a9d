#include "ReportIngest/ClientRequests/TinyHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

TinyHTTPServer::TinyHTTPServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("test server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

TinyHTTPServer::~TinyHTTPServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

void TinyHTTPServer::Answer(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

std::vector<TinyHTTPServer::Request> TinyHTTPServer::WaitForRequests(std::size_t count, int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return requests_.size() >= count; });
    return requests_;
}

void TinyHTTPServer::Serve() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, 50) <= 0) continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        std::string received;
        char buffer[4096];
        Request request;
        for (;;) {
            pollfd readable{connection, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0) break;
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            received.append(buffer, static_cast<std::size_t>(got));
            const std::size_t end = received.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            request.head = received.substr(0, end);
            std::size_t bodyLength = 0;
            for (const char* name : {"Content-Length:", "content-length:", "Content-length:"}) {
                const std::size_t at = request.head.find(name);
                if (at != std::string::npos) bodyLength = std::strtoul(request.head.c_str() + at + 15, nullptr, 10);
            }
            if (received.size() >= end + 4 + bodyLength) {
                request.body = received.substr(end + 4, bodyLength);
                break;
            }
        }
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reply = "HTTP/1.0 " + std::to_string(status_) +
                    " Answer\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
            requests_.push_back(request);
        }
        send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(connection);
        arrived_.notify_all();
    }
}
