#pragma once
// A content site as its publisher lays it out for the root servers that
// gather it: the signed masthead, and each version's files with the signed
// list of them, below a folder that a web server serves as the gather
// location.
//
//   <output>/<name>.epxm          the masthead (subscribe a deployment with it)
//   <output>/sites/<name>         the signed list of the newest version (what
//                                 the masthead's gather URL answers with)
//   <output>/sites/<name>_<N>/    version N: its files, "__sdirlist" (the
//                                 signed list) and "__sdirlistc" (compressed)

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

struct SitePublication {
    std::string name;          // the site's name, also its folder names
    std::string baseURL;       // where <output> is served ("http://host:port")
    std::string organization;  // the masthead's "Organization"
    std::uint32_t version = 1;
    FileLocation input;   // the version's files (no folders; names not beginning with ".")
    FileLocation output;  // the gather location
};

struct SiteSigner {
    AutoX509Stack certificates;  // the site's certificate, then its authorities
    AutoEVPKey key;
};

// The gather URL of a site published below baseURL.
std::string PublishedGatherURL(const SitePublication& site);

// Writes the masthead and the version; every file is written whole under a
// temporary name first. Gives the number of files of the version.
std::size_t PublishSiteVersion(const SitePublication& site, const SiteSigner& signer);
