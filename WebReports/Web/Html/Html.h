#pragma once
// Html: a piece of markup the page writer writes as it is. Only markup
// written in the code (Html::Literal of a string literal, the page texts of
// LocalizeHtml), the writer's escapers (HTMLWriter::Escaped,
// EscapedAttribute) and joins of such pieces make one; there is no way from
// a std::string to an Html. A text of a request, a user or a database thus
// reaches the writer's raw output only escaped: a missed escape does not
// compile. Attributes and their scripts have types of their own
// (HtmlAttributes.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class HTMLWriter;

class Html {
public:
    Html() = default;

    // Markup written in the code: a string literal, never a buffer filled
    // at run time.
    template <std::size_t N>
    static Html Literal(const char (&markup)[N]) {
        return Html(std::string(markup, N - 1));
    }
    template <std::size_t N>
    static Html Literal(char (&buffer)[N]) = delete;

    // A number in decimal digits.
    static Html Number(long long number) { return Html(std::to_string(number)); }
    // A number with that many decimals ("3.50").
    static Html Fixed(double number, int decimals);

    const std::string& Markup() const { return markup_; }
    bool IsEmpty() const { return markup_.empty(); }

    Html& operator+=(const Html& more) {
        markup_ += more.markup_;
        return *this;
    }
    friend Html operator+(Html first, const Html& second) {
        first += second;
        return first;
    }
    friend bool operator==(const Html& a, const Html& b) { return a.markup_ == b.markup_; }

private:
    explicit Html(std::string markup) : markup_(std::move(markup)) {}

    friend class HTMLWriter;
    friend struct HTMLAttributes;
    friend struct HTMLRadioButton;
    friend Html LocalizeHtml(const char* message);
    friend Html LocalizeHtmlWithArgument(const char* message, const Html& argument);
    friend Html LocalizeHtmlWithTwoArguments(const char* message, const Html& first, const Html& second);

    std::string markup_;
};

// A page text of the code that holds markup, in the user's language; the
// arguments ("{x}" and "{y}" of the text) are markup already.
Html LocalizeHtml(const char* message);
Html LocalizeHtmlWithArgument(const char* message, const Html& argument);
Html LocalizeHtmlWithTwoArguments(const char* message, const Html& first, const Html& second);
