// The names by which link markup names an article ("filename" and "numfile"): what makes one
// usable, and the name the builder offers for a new article from its title.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace builder {

// `text` without the blanks at either end (a view into `text`).
std::string_view TrimBlanks(std::string_view text);

// The longest name the builder offers; a typed one may take the field's 255.
inline constexpr std::size_t kOfferedNameMax = 40;
inline constexpr std::size_t kLinkNameMax = 255;

// The title (code page 866) in small Latin letters and digits: Cyrillic letters transliterated
// (ж "zh", щ "shch", ъ and ь dropped), Latin letters made small, every other run of characters
// one "-", none at the ends, cut to kOfferedNameMax at a word's end where there is one. Empty
// when nothing of the title is left.
std::string NameFromTitle(std::string_view title);

// What is wrong with `name` (code page 866) as a link name, as a message for the user; empty
// when it is usable: 1 to 255 characters, no blanks at either end, no control characters, and
// none of "{", "|" and "}", which would end the markup that names it.
std::string LinkNameProblem(std::string_view name);

// The name offered for an article titled `title`: NameFromTitle (or `fallback` when that is
// empty), and when `taken` says it is taken, the same with "-2", "-3", ... until one is free.
std::string OfferedLinkName(std::string_view title, std::string_view fallback,
                            const std::function<bool(const std::string&)>& taken);

}  // namespace builder
