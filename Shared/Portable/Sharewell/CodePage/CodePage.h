#pragma once
// Code page numbers and the process's "ANSI" code page: the single-byte
// character set that texts of the program are kept in. It is Windows-1252
// unless the process chooses another built-in single-byte page. UTF-8 cannot
// serve: signatures are made over ANSI-converted texts, and the XML code
// escapes and decodes single bytes.

#include <stdexcept>

// Code page 0 stands for the process's ANSI code page wherever a code page
// number is taken.
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageUTF8 = 65001;

// A code page number that the conversions do not know, or that cannot be the
// ANSI code page.
class UnsupportedCodePage : public std::invalid_argument {
public:
    explicit UnsupportedCodePage(unsigned codePage);
    unsigned GetCodePage() const noexcept { return codePage_; }

private:
    unsigned codePage_;
};

// The process's ANSI code page number (1252 until set otherwise).
unsigned GetAnsiCodePage() noexcept;

// Makes a built-in single-byte code page the process's ANSI code page;
// UnsupportedCodePage for any other number (0 and 65001 included).
void SetAnsiCodePage(unsigned codePage);

// True for the built-in single-byte code pages (1252 and 28591).
bool IsSingleByteCodePageSupported(unsigned codePage) noexcept;
