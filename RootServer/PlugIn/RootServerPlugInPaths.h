#pragma once
// The "cgi-bin" paths the root server answers, as the plug-ins register them
// ("\" separated; the registry ignores letter case), and the short names that
// a request may use as its first path segment instead.

#include <array>

inline constexpr const char* kGatherMirrorNewPlugInPath = "cgi-bin\\vivazododuvo\\VNTGatherMirrorNew.exe";
inline constexpr const char* kGatherMirrorPlugInPath = "cgi-bin\\vivazododuvo\\VNTGatherMirror.exe";
inline constexpr const char* kMirrorRequestPlugInPath = "cgi-bin\\vivazododuvo\\VNTMirrorRequest.exe";
inline constexpr const char* kVNGatherPlugInPath = "cgi-bin\\VNGather.exe";
inline constexpr const char* kPropServerPlugInPath = "cgi-bin\\VNPropServer\\VNPropServer.exe";
inline constexpr const char* kClientRegisterPlugInPath = "cgi-bin\\vivazododuvo\\ClientRegister.exe";
inline constexpr const char* kPostFilePlugInPath = "cgi-bin\\vivazododuvo\\PostFile.exe";
inline constexpr const char* kPostResultsPlugInPath = "cgi-bin\\vivazododuvo\\PostResults.exe";

struct RootServerAlias {
    const char* shortName;
    const char* path;
};

// In the order the connection tries them; the first match wins.
inline constexpr std::array<RootServerAlias, 8> kRootServerAliases{{
    {"VNTGatherMirrorNew", "cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe"},
    {"VNTGatherMirror", "cgi-bin/vivazododuvo/VNTGatherMirror.exe"},
    {"VNTMirrorRequest", "cgi-bin/vivazododuvo/VNTMirrorRequest.exe"},
    {"VNGather", "cgi-bin/VNGather.exe"},
    {"VNPropServer", "cgi-bin/VNPropServer/VNPropServer.exe"},
    {"ClientRegister", "cgi-bin/vivazododuvo/ClientRegister.exe"},
    {"PostFile", "cgi-bin/vivazododuvo/PostFile.exe"},
    {"PostResults", "cgi-bin/vivazododuvo/PostResults.exe"},
}};
