#pragma once
// What the page router hands to every page handler and report constructor:
// the request's writer, parameters, data context, user and cookies, and the
// page table's flag for the page. Handlers keep no reference to it after the
// call.

#include <cstdint>
#include <string>

class CookieJar;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

struct PageContext {
    WebReportsHTML& writer;
    URLParameters& parameters;
    WebReportsDataContext& dataContext;
    std::int32_t pageFlag = 0;
    WebReportsUser& user;
    CookieJar& cookies;
    std::string text;
};
