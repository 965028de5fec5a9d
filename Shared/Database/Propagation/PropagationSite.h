#pragma once
// The place a published object propagates to: the master action site, an
// operator's own site or a custom site. It orders sites (the key order of
// maps of sites) and gives the tag that names the site in signed content.

#include <string>

#include "Database/Objects/CustomSiteName.h"
#include "Sharewell/Trust/MastheadOperatorList.h"

class PropagationSite {
public:
    enum Kind : int { MasterAction = 0, Operator = 1, Custom = 2 };

    // The master action site.
    PropagationSite() = default;
    // Any kind; a kind outside 0 to 2 is kept (and reported where it is used).
    PropagationSite(int kind, CustomSiteName customSite, std::string operatorName)
        : kind_(kind), customSite_(std::move(customSite)), operatorName_(std::move(operatorName)) {}

    static PropagationSite MasterActionSite() { return PropagationSite(); }
    static PropagationSite OperatorSite(std::string operatorName) {
        return PropagationSite(Operator, CustomSiteName(), std::move(operatorName));
    }
    static PropagationSite CustomSite(CustomSiteName customSite) {
        return PropagationSite(Custom, std::move(customSite), std::string());
    }

    int GetKind() const { return kind_; }
    bool IsMasterActionSite() const { return kind_ == MasterAction; }
    bool IsOperatorSite() const { return kind_ == Operator; }
    bool IsCustomSite() const { return kind_ == Custom; }

    // The operator's database user name; on another kind the (empty) value,
    // after a failed requirement is reported.
    const std::string& GetOperatorName() const;
    // The custom site; on another kind the (empty) value, reported the same way.
    const CustomSiteName& GetCustomSiteName() const;

    // Kinds in order (master action site, operator sites, custom sites);
    // operator sites by operator name, custom sites by name, byte by byte
    // with a prefix first. All master action sites are equal.
    bool IsLessThan(const PropagationSite& other) const;
    friend bool operator<(const PropagationSite& a, const PropagationSite& b) { return a.IsLessThan(b); }

    // "actionsite"; "opsite" and the number of the operator's entry in the
    // masthead's operator list (0, the empty entry's, when it is not listed);
    // or the custom site's decorated name.
    std::string GetSiteTag(const MastheadOperatorList& operators) const;

private:
    int kind_ = MasterAction;
    CustomSiteName customSite_;
    std::string operatorName_;
};
