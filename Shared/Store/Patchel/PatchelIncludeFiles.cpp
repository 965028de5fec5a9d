/*
 * Expands include comments in rounds until a search finds none. A round takes the first comment,
 * checks its name, reads the file and pastes it over every identical comment. Includes inside
 * pasted text are found by the next round's search. The work is done on a local copy, so a throw
 * yields no partial text.
 */
#include "Store/Patchel/PatchelIncludeFiles.h"

#include <boost/regex.hpp>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"

namespace {

// Counts rounds, not pasted comments: one comment repeated twenty times costs one, while a file
// including itself is stopped at the 101st.
constexpr std::size_t kMostExpansions = 100;
constexpr std::size_t kLargestExpandedText = 16 * 1024 * 1024;

// A name that stays inside the site folder: relative, no ".." part.
bool IsNameInsideFolder(const std::string& name) {
    if (name.empty() || IsPathSeparator(name.front())) return false;
    std::size_t start = 0;
    // Whole parts are compared: "a/.." is refused at its second part, "a..b" passes.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsPathSeparator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    // A colon could name a drive.
    return name.find(':') == std::string::npos;
}

}  // namespace

std::string ExpandIncludeFiles(const std::string& text, const FileLocation& siteFolder) {
    static const boost::regex pattern("<!--#include file=\"([^\"]*)\"-->", boost::regex::perl | boost::regex::mod_s);
    std::string result = text;
    std::size_t expansions = 0;
    boost::smatch match;
    while (boost::regex_search(result, match, pattern)) {
        if (++expansions > kMostExpansions) throw ExceptionPL("Too many include files.");
        const std::string name = match[1].str();
        if (!IsNameInsideFolder(name)) throw ExceptionPL("An include file lies outside the site.");
        std::string contents = ReadFileToString(FileLocation::FileLocationJoin(siteFolder, ConstData(name)));
        const std::size_t nul = contents.find('\0');
        if (nul != std::string::npos) contents.resize(nul);
        // Copied because the match points into the text replaced below.
        const std::string comment = match[0].str();
        std::string replaced;
        std::size_t from = 0;
        // Contents go into a separate string, so this pass never searches them.
        for (std::size_t at = result.find(comment); at != std::string::npos; at = result.find(comment, from)) {
            replaced.append(result, from, at - from);
            replaced += contents;
            from = at + comment.size();
            if (replaced.size() > kLargestExpandedText) throw ExceptionPL("Include files too large.");
        }
        replaced.append(result, from, std::string::npos);
        result = std::move(replaced);
        if (result.size() > kLargestExpandedText) throw ExceptionPL("Include files too large.");
    }
    return result;
}
