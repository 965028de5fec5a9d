#pragma once
// Where the installation lives. The Windows build kept its files under fixed
// "C:\..." folders; here everything sits below one root directory, taken from
// the environment variable VNT_INSTALL_ROOT (default /opt/vantrel), so that a
// test can point a whole process tree at a temporary directory.

#include <string>
#include <string_view>

// The environment variable that overrides the installation root.
inline constexpr const char* kInstallationRootVariable = "VNT_INSTALL_ROOT";
// The root used when the variable is unset or empty.
inline constexpr const char* kDefaultInstallationRoot = "/opt/vantrel";

// The installation root, read from the environment on every call (no trailing
// slash unless the root is "/").
std::string InstallationRoot();

// A path below the installation root: InstallationPath("var/registry") gives
// "<root>/var/registry". Leading slashes of the relative part are ignored.
std::string InstallationPath(std::string_view relative);

// The standard folders below the root.
std::string RegistryDirectory();  // var/registry: the settings store's hive files
// etc/registry: root's own hive, in a folder only root writes (the registry
// folder above is the service account's).
std::string RootRegistryDirectory();
std::string LogDirectory();            // var/log
std::string DataDirectory();           // var/lib
std::string ConfigurationDirectory();  // etc

// A service's log file setting as a path: a relative one lies in the log
// folder (on the platform this came from it was relative to the service's
// working folder), whose folders are created; an absolute or empty one is
// kept.
std::string ResolveLogFilePath(const std::string& path);
std::string ProgramDirectory();  // bin

// Where one of this installation's programs is, for a command a person is
// told to run: <root>/bin/<name> when it is there (an installation); else,
// when the running program lies in a build folder (the demo of scripts/run
// runs the build's programs where they were built), the program at
// `buildPath` below that folder (the nearest folder above the running
// program that holds CMakeCache.txt), when it is there; else the bare name,
// for PATH to find.
std::string InstallationProgramPath(const std::string& name, std::string_view buildPath);
