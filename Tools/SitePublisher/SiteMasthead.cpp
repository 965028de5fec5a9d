/*
 * Builds the masthead as one string: the header lines with the three given values, then a
 * multipart body with a fixed operator list part and an empty text part. Nothing is signed or
 * written here.
 */
#include "Tools/SitePublisher/SiteMasthead.h"

// The values are inserted as they are, so the caller must have refused line breaks in them
// beforehand.
std::string SiteMastheadDocument(const std::string& organization, const std::string& siteName,
                                 const std::string& gatherURL) {
    // The boundary contains a blank, hence its quotes in the header; the closing delimiter adds a
    // final "--".
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary = \"Q7 a.\";\r\n"
           "\ttype=\"Application/x-Patchel-Site-Masthead\"\r\n"
           "Organization: " +
           organization +
           "\r\n"
           "X-Patchel-Site-Masthead-Version: 2\r\n"
           "X-Patchel-Site-Name: " +
           siteName +
           "\r\n"
           "X-Patchel-Site-Gather-URL: " +
           gatherURL +
           "\r\n"
           "X-Patchel-Site-Update-Frequency: Two Days\r\n"
           "\r\n"
           "\r\n--Q7 a.\r\n"
           "Content-ID: Operator-List\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "version=2\r\n"
           "\r\n--Q7 a.\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "\r\n--Q7 a.--\r\n";
}
