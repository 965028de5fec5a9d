#pragma once
// SiteConfigGen: writes the two files with which the propagation server
// handles new versions of the action site: "actionsite.config" and the
// commit script "actionsitecommit.sh" that the server runs after each commit.

#include <string>
#include <vector>

struct SiteConfigGenArguments {
    std::string installDirectory;
    std::string wwwRootDirectory;
    std::string serverDomain;     // host, or host:port, that agents reach
    std::string registrationURL;  // the client-register URL ClientNotifier calls
    std::string outputDirectory;  // "" for the current directory
    std::string clientNotifier;   // the ClientNotifier program the script runs
};

inline constexpr char kActionSiteConfigName[] = "actionsite.config";
inline constexpr char kCommitScriptName[] = "actionsitecommit.sh";

// The ClientNotifier program of an installation: "<installdir>/bin/ClientNotifier",
// where the installation puts its programs.
std::string InstalledClientNotifier(const std::string& installDirectory);

// The usage text (shown for a wrong argument count).
std::string SiteConfigGenUsage();

// The whole program: arguments without the program name; the exit code.
// Messages go to the error stream.
int RunSiteConfigGen(const std::vector<std::string>& arguments);
