#pragma once
// Reason phrases of the statuses the server answers with itself.

// "Not Found" for 404 and so on; a status without a phrase of its own gets
// "Client Error" (4xx), "Server Error" (5xx) or "Status".
const char* HTTPReasonPhrase(int status);
