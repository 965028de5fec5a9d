#pragma once
// Reads a response head from the bytes of successive receives, whatever
// their cut: collects the head text, reads the status line, the content
// length and the two authentication challenges, and finds where the head
// ends so the caller can take the rest as body.
//
// A line ends at CR, at LF not after CR, or at the LF of a CR LF pair (which
// adds nothing). The line-end byte is kept in the head text once per line.
// A CR or LF that directly follows a line end ends the head; when that byte
// was a CR, a first body byte LF belongs to the head (EndedWithCR).

#include <cstddef>
#include <cstdint>
#include <string>

class ResponseHeaderParser {
public:
    // The challenges are cut to capacity - 1 characters, as into a buffer of
    // that size with its NUL.
    explicit ResponseHeaderParser(std::size_t serverChallengeCapacity = 1024,
                                  std::size_t proxyChallengeCapacity = 1024);

    // Takes bytes until the head is complete; returns how many it took (all
    // of them while the head is incomplete). After completion the rest of the
    // data is body and further calls take nothing.
    std::size_t Feed(const char* data, std::size_t size);

    bool IsComplete() const { return complete_; }
    // The status of a first line beginning "http/" (any case); 0 otherwise.
    int GetStatus() const { return status_; }
    bool IsContentLengthGiven() const { return lengthGiven_; }
    std::int64_t GetContentLength() const { return contentLength_; }
    // The head text; lower-cased (ASCII) once the head is complete.
    const std::string& GetHead() const { return head_; }
    // The complete head as the server sent it (letter case kept).
    const std::string& GetHeadAsSent() const { return headAsSent_; }
    // The value of the last "www-authenticate:" / "proxy-authenticate:" line,
    // after leading blanks, with its line-end byte.
    const std::string& GetServerChallenge() const { return serverChallenge_; }
    const std::string& GetProxyChallenge() const { return proxyChallenge_; }
    int GetLineCount() const { return lineCount_; }
    // The head ended at a CR: a following LF is not body.
    bool EndedWithCR() const { return complete_ && lastSeen_ == '\r'; }

private:
    void ExamineLine(std::size_t begin, std::size_t end);

    std::size_t serverCapacity_;
    std::size_t proxyCapacity_;
    std::string head_;
    std::string headAsSent_;
    std::size_t lineStart_ = 0;
    char lastSeen_ = 0;  // the last byte kept (a swallowed LF is not kept)
    char previous_ = 0;  // the byte before this one, swallowed or not
    bool complete_ = false;
    int status_ = 0;
    bool lengthGiven_ = false;
    std::int64_t contentLength_ = 0;
    std::string serverChallenge_;
    std::string proxyChallenge_;
    int lineCount_ = 0;
};
