#pragma once
// Wizards: small HTML applications (dashboards) of a site, made of pages and
// listed under a menu and a navigation-bar group. A site declares them in its
// index file "TaskWizardIndex.twi" (one line per wizard, the older way) or in
// one ".rir" XML file per wizard that holds the pages.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

class XMLNode;

// A wizard's identity: its site (absent for a wizard without one) and the
// path of its file. Ordered by site (an ID with a site first, then by site
// number), then by path without regard to ASCII case; equal when neither
// orders first.
struct WizardID {
    std::optional<std::int32_t> site;
    FileLocation path;

    friend bool operator<(const WizardID& a, const WizardID& b);
    friend bool operator==(const WizardID& a, const WizardID& b) { return !(a < b) && !(b < a); }
};

struct WizardPage {
    std::string HTML;
    std::string Title;
    std::string Name;

    bool operator==(const WizardPage&) const = default;
};

class Wizard {
public:
    Wizard() = default;

    // A wizard of the index file: title and dashboard ID are the name on its
    // line, the menu "Wi&zards", the group "Wizards", authoring required, no
    // pages.
    static Wizard FromIndexEntry(const WizardID& id, const std::string& name);
    // A wizard of a ".rir" document (already checked against the schema):
    // title and dashboard ID start as the file's leaf name; menu and group
    // texts in parentheses become empty.
    static Wizard FromDocument(const WizardID& id, const XMLNode& root);

    const WizardID& GetID() const { return id_; }
    const std::string& GetTitle() const { return Title; }
    const std::string& GetDashboardID() const { return DashboardID; }
    const std::string& GetMenu() const { return Menu; }
    const std::string& GetNavBar() const { return NavBar; }
    bool IsLaunchTypeDocument() const { return LaunchTypeDocument; }
    bool GetRequiresAuthoring() const { return RequiresAuthoring; }
    bool GetPre60Flag() const { return Pre60Flag; }
    const std::string& GetCharset() const { return Charset; }
    const std::string& GetDefaultPage() const { return DefaultPage; }
    const std::map<std::string, WizardPage>& GetPages() const { return Pages; }

    bool operator==(const Wizard&) const = default;

    WizardID id_;
    std::string Title;
    std::string DashboardID;
    std::string Menu;
    std::string NavBar;
    bool LaunchTypeDocument = false;
    bool RequiresAuthoring = true;
    bool Pre60Flag = false;
    std::string Charset;
    std::string DefaultPage;
    std::map<std::string, WizardPage> Pages;
};

VNT_DECLARE_EXCEPTION(NoSuchWizardID, DebuggableException);
