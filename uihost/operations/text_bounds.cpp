/*
 * Measures a text argument against the bound for its kind and throws CallRefused when it is over.
 * boundedTextArg reads the text and textBeyondBound picks the checks; an empty string coming back
 * means the text passes. Length is checked first, so the scan for nesting and the count of marks
 * run only on text of bounded size. Nesting is measured in one walk over the tags, with a stack of
 * the element names still open.
 */
#include "uihost/operations/text_bounds.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <vector>

#include "uihost/operations/call_arguments.h"
#include "uihost/routing/call_message.h"

namespace vorn::uihost {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_'; }

/// Elements that never hold others.
template <std::size_t N>
bool isOneOf(const QString& name, const std::array<const char*, N>& names) {
  return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == QLatin1String(n); });
}

// The comparison is exact, so the name must already be in lower case, as richTextNesting passes
// it.
bool isVoidElement(const QString& name) {
  static constexpr std::array<const char*, 14> kVoid = {
      "area", "base", "br", "col", "embed", "hr", "img", "input",
      "link", "meta", "param", "source", "track", "wbr"};
  return isOneOf(name, kVoid);
}

/// Elements that a following sibling of the same kind closes.
bool closesAtSibling(const QString& name) {
  static constexpr std::array<const char*, 12> kOptionalEnd = {
      "li", "p", "td", "th", "tr", "dt", "dd", "option", "thead", "tbody", "tfoot", "colgroup"};
  return isOneOf(name, kOptionalEnd);
}

/// Elements that a sibling-closed element does not reach past: an <li>
/// inside a nested <ul> does not close the <li> outside it.
bool isContainer(const QString& name) {
  static constexpr std::array<const char*, 5> kContainers = {"ul", "ol", "table", "dl", "select"};
  return isOneOf(name, kContainers);
}

// Gives empty text when the length is within bounds; a length equal to max still passes.
std::string lengthProblem(int length, int max, const char* what) {
  if (length <= max) return {};
  return std::string(what) + " of " + std::to_string(length) + " characters is longer than the " +
         std::to_string(max) + " the host parses";
}

}  // namespace

// Counts depth, not elements: "<b><i></i></b>" gives 2, "<b></b><i></i>" gives 1.
std::size_t richTextNesting(const QString& text) {
  std::vector<QString> open;
  std::size_t deepest = 0;
  const int n = text.size();
  for (int i = text.indexOf(u'<'); i >= 0 && i < n; i = text.indexOf(u'<', i + 1)) {
    int at = i + 1;
    if (at < n && (text[at] == u'!' || text[at] == u'?')) {  // comment, doctype
      // A comment runs to "-->" rather than to the first ">", so tags inside it are not counted.
      const bool comment = QStringView(text).mid(at, 3) == QLatin1String("!--");
      const int end = text.indexOf(comment ? QLatin1String("-->") : QLatin1String(">"), at);
      if (end < 0) break;
      i = end;
      continue;
    }
    const bool closing = at < n && text[at] == u'/';
    if (closing) ++at;
    const int nameStart = at;
    while (at < n && isNameChar(text[at])) ++at;
    if (at == nameStart) continue;  // a "<" that opens no tag
    // Lower case lets "</ul>" close "<UL>" and matches the name tables.
    const QString name = text.mid(nameStart, at - nameStart).toLower();
    const int end = text.indexOf(u'>', at);
    const bool selfClosing = end > 0 && text[end - 1] == u'/';
    if (closing) {
      const auto match = std::find(open.rbegin(), open.rend(), name);
      // Closing an element also drops whatever was left open inside it: with ul, li, b open,
      // "</li>" leaves ul. A closing tag that matches nothing open changes nothing.
      // std::next(match).base() is the forward iterator to the matched element itself.
      if (match != open.rend()) open.erase(std::next(match).base(), open.end());
    } else if (!isVoidElement(name) && !selfClosing) {
      if (closesAtSibling(name)) {
        // "<ul><li>a<li>b" stays at depth 2, because the second li replaces the first. In
        // "<ul><li><ul><li>" the search stops at the inner ul, so the outer li stays open and the
        // depth is 4.
        for (auto it = open.rbegin(); it != open.rend() && !isContainer(*it); ++it) {
          if (*it == name) {
            open.erase(std::next(it).base(), open.end());
            break;
          }
        }
      }
      open.push_back(name);
      deepest = std::max(deepest, open.size());
    }
    // An unfinished tag at the end has already been counted by now.
    if (end < 0) break;
    i = end;
  }
  return deepest;
}

std::string textBeyondBound(const QString& text, TextBound bound) {
  switch (bound) {
    case TextBound::RichText: {
      if (auto problem = lengthProblem(text.size(), kMaxMarkupLength, "a rich text"); !problem.empty()) return problem;
      // Without a "<" there is no tag and the depth would be 0, so plain text skips the scan.
      if (!text.contains(u'<')) return {};
      const std::size_t depth = richTextNesting(text);
      if (depth <= kMaxRichTextNesting) return {};
      return "the rich text nests " + std::to_string(depth) + " elements deep, more than the " +
             std::to_string(kMaxRichTextNesting) + " the host parses";
    }
    case TextBound::StyleSheet:
      return lengthProblem(text.size(), kMaxMarkupLength, "a style sheet");
    case TextBound::Markdown: {
      if (auto problem = lengthProblem(text.size(), kMaxMarkupLength, "a Markdown text"); !problem.empty()) return problem;
      // Counts single characters, not pairs: "**a**" holds 4 marks.
      const auto marks = static_cast<std::size_t>(text.count(u'*') + text.count(u'`') + text.count(u'\\'));
      if (marks <= kMaxMarkdownMarks) return {};
      return "the Markdown text holds " + std::to_string(marks) + " emphasis, code and escape marks, more than the " +
             std::to_string(kMaxMarkdownMarks) + " the host parses";
    }
    case TextBound::DateFormat:
      return lengthProblem(text.size(), kMaxDateFormatLength, "a date or time format");
  }
  return {};
}

QString boundedTextArg(const nlohmann::json& value, std::string_view what, TextBound bound) {
  QString text = textArg(value, what);
  if (const std::string problem = textBeyondBound(text, bound); !problem.empty()) {
    throw CallRefused(std::string(what) + ": " + problem);
  }
  return text;
}

}  // namespace vorn::uihost
