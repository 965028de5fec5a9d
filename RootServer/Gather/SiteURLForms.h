#pragma once
// The kinds of site a gather URL names and the URLs derived from it. A
// site's tag is the text after the last "/" of its URL.
//
//   merged site           tag begins "actionsite", "opsite" or "customsite"
//                         (ASCII case ignored): the master action site, an
//                         operator site, a custom site
//   distributed-server    tag "haSite_" + server id + "_" + merged tag: one
//   site                  root server's copy of a merged site
//
// The operator and custom-site tests (the second block) are byte-exact:
// "opsite" + operator number, "CustomSite_..." and "actionsite". Each first
// turns a distributed-server site URL into its merged site's URL.

#include <cstdint>
#include <map>
#include <string>

#include "RootServer/ClientRegister/ReplicationServerList.h"

// The text after the last "/"; ExceptionPL "Cannot get sitetag from url
// string which does not contain a slash" for a URL without one.
std::string GetSiteTag(const std::string& url);
bool IsMergedSiteURL(const std::string& url);
bool IsHASiteURL(const std::string& url);
bool IsHASiteTag(const std::string& tag);
// prefix + "haSite_" + server id + "_" + tag of a merged site URL.
std::string GetHASiteURL(const std::string& mergedURL, std::uint32_t serverID);
// The server id of a distributed-server site URL (NotANumeral,
// NumeralTooLarge for a bad number).
std::uint32_t GetServerIDFromHASiteURL(const std::string& url);
// The merged site URL behind a distributed-server site URL.
std::string MakeRealSiteURLFromHASiteURL(const std::string& url);
// The merged tag + "_" + version: the name of a version's site directory.
std::string GetRealSiteTagWithVersion(const std::string& url, std::uint32_t version);
// The URL with the host 127.0.0.1, and "Expect404Flag=true" added to the
// query when the listing is not known yet.
std::string MakeLocalHAGatherURL(const std::string& url, bool listingKnown);
// http://<ServerName>:<ServerPort>/cgi-bin/vivazododuvo/VNTGatherMirror.exe
// of a server of the list.
std::string MakeRelayGatherURL(std::uint32_t serverID, const ReplicationServerList::Entries& servers);
// The LastUpdateServerID of a server of the list.
std::uint32_t ChooseReplicationServer(std::uint32_t serverID, const ReplicationServerList::Entries& servers);

// ---- Action, operator and custom site URLs ----

struct OperatorSiteParts {
    std::uint32_t operatorNumber = 0;  // 0: not an operator site
    std::string actionSiteURL;
};

OperatorSiteParts SplitOperatorSiteURL(const std::string& url);
std::uint32_t GetOperatorNumber(const std::string& url);
// The master action site URL an operator or custom site URL belongs to,
// else the URL itself.
std::string GetMasterActionSiteURL(const std::string& url);
bool IsMasterActionSiteURL(const std::string& url);
bool IsCustomSiteURL(const std::string& url);
// The whole tag of a custom site URL; NotACustomSiteURL otherwise.
std::string GetCustomSiteTag(const std::string& url);
// Not a distributed-server, custom, master action or operator site.
bool IsOrdinarySiteURL(const std::string& url);
