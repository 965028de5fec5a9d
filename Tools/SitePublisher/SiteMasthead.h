#pragma once
// The masthead document of a content site, unsigned, in the layout the
// masthead writer gives the action site's: the site's name, its gather URL
// and an empty operator list.

#include <string>

std::string SiteMastheadDocument(const std::string& organization, const std::string& siteName,
                                 const std::string& gatherURL);
