/*
 * Makes password verifiers through libpq, checks their form and writes them into the text that
 * gets signed. MakeSCRAMVerifier passes its own result through IsSCRAMVerifier before returning
 * it, and BuildSignedUserInfoText stores the bytes by way of HexOfBytes, which BytesOfHex
 * reverses. The functions share no state and can be called in any order.
 */
#include "Database/Queries/Operators/SCRAMVerifier.h"
#include "Database/Queries/Operators/SCRAMVerifierInternal.h"

#include <libpq-fe.h>

#include <regex>

namespace {

// Closes the connection object on every way out, exceptions included. PQfinish accepts null, so
// the holder may be filled before the pointer is checked. A copy would free it twice.
struct LibpqConnection {
    PGconn* connection;
    ~LibpqConnection() { PQfinish(connection); }
};

struct LibpqText {
    char* text;
    ~LibpqText() { PQfreemem(text); }
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string MakeSCRAMVerifier(const std::string& password) {
    // The password goes to libpq as a C string, which ends at the first zero byte; "ab", zero,
    // "cd" would otherwise get the verifier of "ab".
    if (password.find('\0') != std::string::npos) throw ExceptionPL("A password may not hold a zero byte.");
    // libpq makes the verifier as the server does; it asks for a connection
    // object only to report errors, so it gets one that never connects (the
    // option is refused before any connection is tried).
    LibpqConnection holder{PQconnectStart("vnt_no_connection=1")};
    // A refused option still yields an object, in a failed state; null means only that memory ran
    // out.
    if (holder.connection == nullptr) throw ExceptionPL("Out of memory while making a password verifier.");
    LibpqText verifier{PQencryptPasswordConn(holder.connection, password.c_str(), "", "scram-sha-256")};
    if (verifier.text == nullptr) {
        throw ExceptionPL(std::string("The password verifier could not be made: ") + PQerrorMessage(holder.connection));
    }
    std::string text(verifier.text);
    if (!IsSCRAMVerifier(text)) throw ExceptionPL("The password verifier has an unknown form.");
    return text;
}

bool IsSCRAMVerifier(std::string_view text) {
    static const std::regex form(
        "SCRAM-SHA-256\\$[0-9]{1,9}:[A-Za-z0-9+/]+={0,2}\\$[A-Za-z0-9+/]+={0,2}:[A-Za-z0-9+/]+={0,2}");
    // The length is tested first, so long input never reaches the regex, whose matching can
    // recurse deeply.
    return text.size() <= 512 && std::regex_match(text.begin(), text.end(), form);
}

std::string BuildSignedUserInfoText(const std::string& userName, std::string_view verifier, bool deleted,
                                    const ManyVersion& version) {
    std::string text = "Username: " + userName + "\n";
    text += "Password: " + HexOfBytes(verifier) + "\n";
    text += "ManyVersion: " + version.ToText() + "\n";
    text += std::string("IsDeleted: ") + (deleted ? "1" : "0") + "\n";
    return text;
}

std::string HexOfBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Unsigned, because a signed char from 0x80 up would shift to a negative index.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string BytesOfHex(std::string_view hex, std::size_t maxBytes) {
    std::string bytes;
    // The first digit of an unfinished pair, or -1 when none is waiting.
    int high = -1;
    for (char c : hex) {
        const int value = HexValue(c);
        if (value < 0) continue;
        if (high < 0) {
            high = value;
            continue;
        }
        if (bytes.size() == maxBytes) break;
        bytes += static_cast<char>(high * 16 + value);
        high = -1;
    }
    // A digit left without a partner is dropped: "414" gives "A".
    return bytes;
}
