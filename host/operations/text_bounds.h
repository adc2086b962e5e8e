// Bounds on the texts Qt parses at a cost that grows faster than their
// length: rich text (the cost grows with the square of its nesting), style
// sheets, Markdown (with the square of its inline marks) and date formats
// (with the square of their length). Within the bounds a text is parsed in
// well under a second; beyond them the call is refused. The generator
// names the arguments each bound applies to (tools/qt_api/policy.py).
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::uihost {

enum class TextBound : std::uint8_t { RichText, StyleSheet, Markdown, DateFormat };

/// Longest rich text, style sheet or Markdown text, in UTF-16 units.
inline constexpr int kMaxMarkupLength = 512 * 1024;
/// Deepest nesting of elements in rich text.
inline constexpr std::size_t kMaxRichTextNesting = 256;
/// Most emphasis, code and escape marks in one Markdown text.
inline constexpr std::size_t kMaxMarkdownMarks = 2000;
/// Longest date or time format.
inline constexpr int kMaxDateFormatLength = 1024;

/// The depth of element nesting in `text` read as HTML: open tags nest, end
/// tags close up to their element, and void elements (br, img, ...) and the
/// elements whose end tag may be left out (li, p, td, ...) when a sibling
/// follows do not nest. An estimate from above of what Qt's parser builds.
/// The scan ends once the depth reaches `stopAt`, which it then gives: the
/// stack it keeps stays that small, so the scan is linear in the text.
std::size_t richTextNesting(const QString& text, std::size_t stopAt = SIZE_MAX);

/// Why `text` is beyond `bound` ("nests 300 elements deep, more than 256");
/// empty when it is within.
std::string textBeyondBound(const QString& text, TextBound bound);

/// The text argument `value`; throws CallRefused naming `what` when it is no
/// text or is beyond `bound`.
QString boundedTextArg(const nlohmann::json& value, std::string_view what, TextBound bound);

}  // namespace vorn::uihost
