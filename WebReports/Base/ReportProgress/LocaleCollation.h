#pragma once
// Texts of report cells compared as the user's locale orders them, letter
// case ignored: "é" sorts beside "e", not after "z", and a Swedish locale
// puts "ä" after "z". Texts are ANSI (the process's single-byte code page).

#include <memory>
#include <string>
#include <string_view>

// One locale's order. Not safe to share between threads; each thread that
// compares keeps its own (CompareTextsInUserLocale does).
class TextCollator {
public:
    // name: a locale name such as "de_DE" or "sv"; "" is the root order,
    // which suits most languages. A locale the collation data does not know
    // falls back to its language, then to the root order.
    explicit TextCollator(const std::string& localeName);
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // -1, 0 or 1. Texts that differ only in letter case compare equal.
    int Compare(std::string_view a, std::string_view b) const;
    // The same through the collation itself, never by the shortcut Compare
    // takes for plain texts (letters, digits, spaces, "-" and ".") where the
    // locale keeps the root order: there the two orders are the same.
    int CompareThroughCollation(std::string_view a, std::string_view b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The locale the process's user sorts by: LC_ALL, LC_COLLATE or LANG,
// whichever is set first, without its code set and modifier; "" for "C",
// "POSIX" or none.
std::string UserCollationLocaleName();

// -1, 0 or 1 in the order of the user's locale, letter case ignored.
int CompareTextsInUserLocale(std::string_view a, std::string_view b);
