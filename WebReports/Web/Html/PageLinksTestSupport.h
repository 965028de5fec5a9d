#pragma once
// For tests of pages: the links a page posts through its invisible forms
// (WebReportsHTML::MakeHiddenFormLink), each with the parameters its form
// carries, read back from the written page.

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

struct PostedLink {
    std::string text;  // the link's markup between <a> and </a>, tags removed
    std::string form;
    std::multimap<std::string, std::string> parameters;  // as written (attribute-escaped)

    // "name=value&..." in name order, the values as written.
    std::string Query() const {
        std::string query;
        for (const auto& [name, value] : parameters) query += (query.empty() ? "" : "&") + name + "=" + value;
        return query;
    }
};

inline std::vector<PostedLink> ReadPostedLinks(const std::string& page) {
    std::map<std::string, std::multimap<std::string, std::string>> forms;
    const std::regex form(R"re(<form [^>]*name="(wrlink[0-9]+)">\n([\s\S]*?)</form>)re");
    const std::regex input(R"re(<input type=hidden name="([^"]*)" value="([^"]*)">)re");
    for (auto f = std::sregex_iterator(page.begin(), page.end(), form); f != std::sregex_iterator(); ++f) {
        const std::string inputs = (*f)[2];
        auto& parameters = forms[(*f)[1]];
        for (auto i = std::sregex_iterator(inputs.begin(), inputs.end(), input); i != std::sregex_iterator(); ++i)
            parameters.emplace((*i)[1], (*i)[2]);
    }
    std::vector<PostedLink> links;
    const std::regex link(
        R"re(<a href="javascript:document\.forms\.(wrlink[0-9]+)\.submit\(\)"[^>]*>([\s\S]*?)</a>)re");
    const std::regex tags("<[^>]*>");
    for (auto l = std::sregex_iterator(page.begin(), page.end(), link); l != std::sregex_iterator(); ++l) {
        PostedLink posted;
        posted.form = (*l)[1];
        posted.text = std::regex_replace(std::string((*l)[2]), tags, "");
        posted.parameters = forms[posted.form];
        links.push_back(std::move(posted));
    }
    return links;
}

// The query of the first posted link with the text ("" when there is none).
inline std::string PostedLinkQuery(const std::string& page, const std::string& text) {
    for (const PostedLink& link : ReadPostedLinks(page))
        if (link.text == text) return link.Query();
    return std::string();
}
