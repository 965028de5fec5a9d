#include "Windows/GetPost/GetPostResult.h"

const char* GetPostFailureSentence(int code) {
    switch (code) {
        case kGetPostSocketStart: return "the socket library did not start";
        case kGetPostProtocol: return "the URL does not begin with \"http://\"";
        case kGetPostMemory: return "there was no memory for the request";
        case kGetPostFileNotFound: return "the file to send does not exist";
        case kGetPostFileOpen: return "a file of the request could not be opened or written";
        case kGetPostBadServerName: return "the URL names no server, or its name does not resolve";
        case kGetPostSocketCreate: return "no socket could be made";
        case kGetPostConnect: return "the connection to the server failed";
        case kGetPostSend: return "sending to the server failed";
        case kGetPostReceive: return "receiving from the server failed";
        case kGetPostBadURL: return "the URL is empty or too long";
        case kGetPostTooLong: return "the server's answer is longer than allowed";
        case kGetPostStopped: return "the request was stopped";
        default: return "the request failed";
    }
}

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
