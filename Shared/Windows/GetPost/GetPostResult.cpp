#include "Windows/GetPost/GetPostResult.h"

const char* GetPostErrorText(int code) {
    switch (code) {
        case kGetPostSocketStart: return "Error starting socket during POST operation.";
        case kGetPostProtocol: return "Protocol error during POST operation.";
        case kGetPostMemory: return "Memory error during POST operation.";
        case kGetPostFileNotFound: return "File not found during POST operation.";
        case kGetPostFileOpen: return "Sharing violation during POST opeartion.";
        case kGetPostBadServerName: return "Bad server name encountered during POST operation.";
        case kGetPostSocketCreate: return "Unable to create socket during POST operation.";
        case kGetPostConnect: return "Unable to connect to socket during POST operation.";
        case kGetPostSend: return "Unable to send to socket during POST operation.";
        case kGetPostReceive: return "Unable to receive from socket during POST operation.";
        case kGetPostSSL1: return "SSL error during Post operation. (#1)";
        case kGetPostSSL2: return "SSL error during Post operation. (#2)";
        case kGetPostSSL3: return "SSL error during Post operation. (#3)";
        default: return "Unkown error encountered during POST operation.";
    }
}
