#pragma once
// Anti-forgery tokens of the forms that change something.
//
// A page that changes what is stored (a user, a password, privileges, a saved
// filter, a scheduled activity, a setting) takes the change only from a
// posted form that carries the form token of the request's login. The token
// is a keyed digest (BLAKE2b) of the login's session token: the same for
// every form of one login, another for every login, worthless once the login
// ends, and it does not give the session token away. A form that another site
// makes a browser post has no token (the other site cannot read our pages),
// and a link (a GET request) is never taken, whatever it carries.
//
// The router takes "FormToken" out of the request's parameters before any
// page runs, so that no page repeats it in a link or in the hidden copies of
// the parameters, and keeps it in the data context for a posted request only.
// A page then writes the token into each form that changes something
// (WriteFormTokenInput, or AddFormToken for a parameter set that becomes a
// form) and, before it changes anything, calls CheckFormToken.
//
// The first-user form, before any login exists, uses the same token made
// from a random secret that its cookie carries.

#include <string>
#include <string_view>

class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
struct PageContext;

inline constexpr const char* kFormTokenParameter = "FormToken";

// The token of a secret (a session token, or the first-user form's cookie):
// 64 lower-case hexadecimal digits; "" for an empty secret.
std::string MakeFormToken(std::string_view secret);
// The posted text is the token of the secret (compared in constant time);
// false for an empty secret.
bool MatchesFormToken(std::string_view secret, std::string_view posted);

// The router's step: takes "FormToken" out of the parameters and keeps it in
// the context when the request was posted (a repeated value keeps nothing).
void TakePostedFormToken(URLParameters& parameters, bool posted, WebReportsDataContext& context);

// Writes the hidden input "FormToken" of the request's login into the open form.
void WriteFormTokenInput(WebReportsHTML& writer, const WebReportsDataContext& context);
// Adds "FormToken" to a parameter set that a page writes as a form's hidden
// inputs (the invisible forms behind links, a confirmation's "Yes").
void AddFormToken(URLParameters& parameters, const WebReportsDataContext& context);

// The request was posted with the token of its login.
bool HasValidFormToken(const WebReportsDataContext& context);
// What a page calls before it changes anything: true when the request may
// change something. Otherwise it writes the refusal page (status 403, the
// page frame titled `title`) and returns false; the page then stops.
bool CheckFormToken(PageContext& page, std::string_view title);
