#pragma once
// The result codes of the GetPost client. 0 means a response arrived (its
// HTTP status comes back separately); every failure has a negative code, and
// a worker thread that could not be started gives 1,000,000 + errno.

inline constexpr int kGetPostOK = 0;
inline constexpr int kGetPostSocketStart = -1;    // the socket library did not start
inline constexpr int kGetPostProtocol = -2;       // the URL does not begin with "http://"
inline constexpr int kGetPostMemory = -3;         // no memory for the host or path copy
inline constexpr int kGetPostFileNotFound = -4;   // POST: the file to send does not exist
inline constexpr int kGetPostFileOpen = -5;       // a file could not be opened or written
inline constexpr int kGetPostBadServerName = -6;  // no host name, or it does not resolve
inline constexpr int kGetPostSocketCreate = -7;   // no socket could be made
inline constexpr int kGetPostConnect = -8;        // the connection failed
inline constexpr int kGetPostSend = -9;           // sending failed or was short
inline constexpr int kGetPostReceive = -10;       // receiving failed
inline constexpr int kGetPostSSL1 = -11;          // reserved: this client has no SSL
inline constexpr int kGetPostSSL2 = -12;
inline constexpr int kGetPostSSL3 = -13;
inline constexpr int kGetPostBadURL = -20;       // empty URL, or host plus path too long
inline constexpr int kGetPostThreadStart = -22;  // the worker did not start and errno was 0
inline constexpr int kGetPostException = -23;    // an exception escaped the request
inline constexpr int kGetPostWorkerEnded = -24;  // the worker ended before the lookup without a result
inline constexpr int kGetPostExitCode = -25;     // the worker's state could not be read
inline constexpr int kGetPostTooLong = -26;      // the response body is longer than the caller allows
inline constexpr int kGetPostStopped = -100;     // stopped, or a challenge could not be answered
inline constexpr int kGetPostThreadErrnoBase = 1000000;

// What a failure code means, as a sentence a person reads ("the connection to
// the server failed"); "the request failed" for codes without one.
const char* GetPostFailureSentence(int code);

// The message with which callers report a failed POST:
// "Unkown error encountered during POST operation." for codes without a text of their own.
const char* GetPostErrorText(int code);
