#pragma once
// The process-wide start of the socket layer, built once among a server's
// process-wide objects. On this system the socket layer needs no start; what
// a server needs before it opens sockets is the process set-up of
// InitializePlatform (SIGPIPE ignored, descriptor limit raised), done once
// however many of these objects are built.

class WSAStartupSingleton {
public:
    WSAStartupSingleton();
    WSAStartupSingleton(const WSAStartupSingleton&) = delete;
    WSAStartupSingleton& operator=(const WSAStartupSingleton&) = delete;
    ~WSAStartupSingleton();
};
