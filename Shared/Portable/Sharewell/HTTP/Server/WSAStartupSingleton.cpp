/*
 * Runs InitializePlatform on the first construction in the process; call_once makes constructors
 * on other threads wait until it has finished.
 */
#include "Sharewell/HTTP/Server/WSAStartupSingleton.h"

#include <mutex>

#include "Sharewell/HTTP/Server/PlatformInitialization.h"

WSAStartupSingleton::WSAStartupSingleton() {
    static std::once_flag once;
    std::call_once(once, [] { InitializePlatform(); });
}

WSAStartupSingleton::~WSAStartupSingleton() = default;
