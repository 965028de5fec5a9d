#include "Sharewell/HTTP/Server/HTTPStatusText.h"

// The result is a string literal, never null, which the caller must not free.
const char* HTTPReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: break;
    }
    // Reached only by statuses without a case above: 418 gives "Client Error", 502 gives "Server
    // Error", and 204, 302 or a number outside HTTP's range gives "Status".
    if (status >= 400 && status < 500) return "Client Error";
    if (status >= 500 && status < 600) return "Server Error";
    return "Status";
}
