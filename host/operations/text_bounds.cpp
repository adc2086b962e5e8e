/*
 * Decides whether a text is cheap enough to hand to Qt's parsers, and refuses it otherwise.
 * boundedTextArg reads the text out of the JSON argument, textBeyondBound picks the limits for its
 * kind, and a problem found there becomes a CallRefused. Rich text gets a second test besides its
 * length: richTextNesting scans its tags and keeps a stack of the open elements. An empty problem
 * string means "within the bound" throughout, and no state outlives a call.
 */
#include "host/operations/text_bounds.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "host/operations/call_arguments.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_'; }

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

/// An element name in ASCII lower case, for the lists below; empty for a
/// name that none of them holds (longer than theirs, or not ASCII).
std::string_view lowerKey(QStringView name, std::array<char, 9>& buffer) {
  // The longest listed name, "colgroup", has eight characters, so a name that overflows the buffer
  // cannot be in a list. The returned view points into the caller's buffer, which has to outlive
  // it.
  if (name.size() > static_cast<int>(buffer.size())) return {};
  for (int i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (c >= 0x80) return {};
    buffer[static_cast<std::size_t>(i)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return {buffer.data(), static_cast<std::size_t>(name.size())};
}

template <std::size_t N>
bool isOneOf(std::string_view key, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

/// Elements that never hold others.
bool isVoidElement(std::string_view key) {
  static constexpr std::array<std::string_view, 14> kVoid = {
      "area", "base", "br", "col", "embed", "hr", "img", "input",
      "link", "meta", "param", "source", "track", "wbr"};
  return isOneOf(key, kVoid);
}

/// Elements that a following sibling of the same kind closes.
bool closesAtSibling(std::string_view key) {
  static constexpr std::array<std::string_view, 12> kOptionalEnd = {
      "li", "p", "td", "th", "tr", "dt", "dd", "option", "thead", "tbody", "tfoot", "colgroup"};
  return isOneOf(key, kOptionalEnd);
}

/// Elements that a sibling-closed element does not reach past: an <li>
/// inside a nested <ul> does not close the <li> outside it.
bool isContainer(QStringView name) {
  static constexpr std::array<std::string_view, 5> kContainers = {"ul", "ol", "table", "dl", "select"};
  std::array<char, 9> buffer{};
  return isOneOf(lowerKey(name, buffer), kContainers);
}

// A length equal to `max` still passes; the empty string returned then is what callers test for.
std::string lengthProblem(int length, int max, const char* what) {
  if (length <= max) return {};
  return std::string(what) + " of " + std::to_string(length) + " characters is longer than the " +
         std::to_string(max) + " the host parses";
}

}  // namespace

std::size_t richTextNesting(const QString& text, std::size_t stopAt) {
  // Views of the element names in `text`, innermost last.
  std::vector<QStringView> open;
  std::size_t deepest = 0;
  const int n = text.size();
  // After a tag the search resumes behind its ">", so a "<" among the attributes is not taken for
  // a new element.
  for (int i = text.indexOf(u'<'); i >= 0 && i < n; i = text.indexOf(u'<', i + 1)) {
    int at = i + 1;
    if (at < n && (text[at] == u'!' || text[at] == u'?')) {  // comment, doctype
      const bool comment = QStringView(text).mid(at, 3) == QLatin1String("!--");
      const int end = text.indexOf(comment ? QLatin1String("-->") : QLatin1String(">"), at);
      // Nothing after an unclosed comment or doctype is counted; the depth found so far stands.
      if (end < 0) break;
      i = end;
      continue;
    }
    const bool closing = at < n && text[at] == u'/';
    if (closing) ++at;
    const int nameStart = at;
    while (at < n && isNameChar(text[at])) ++at;
    // `i` has not moved, so the search goes on with the very next character: in "<<b>" the first
    // "<" is skipped and the second opens the element.
    if (at == nameStart) continue;  // a "<" that opens no tag
    const QStringView name = QStringView(text).mid(nameStart, at - nameStart);
    std::array<char, 9> buffer{};
    const std::string_view key = lowerKey(name, buffer);
    const int end = text.indexOf(u'>', at);
    const bool selfClosing = end > 0 && text[end - 1] == u'/';
    if (closing) {
      // The search runs from the innermost element outwards. With div, b, i open, "</b>" removes
      // both b and i; an end tag that matches nothing leaves the stack alone.
      // std::next(match).base() is the forward iterator to the matched element itself, so the
      // erase includes it.
      const auto match = std::find_if(open.rbegin(), open.rend(), [name](QStringView o) { return sameName(o, name); });
      if (match != open.rend()) open.erase(std::next(match).base(), open.end());
    } else if (!isVoidElement(key) && !selfClosing) {
      if (closesAtSibling(key)) {
        // For "<ul><li><b><li>" the stack is ul, li, b when the second li arrives: the walk passes
        // b, finds li, drops both, and the new li brings the depth back to 2. For
        // "<ul><li><ul><li>" the walk stops at the inner ul, nothing is dropped, and the depth
        // becomes 4.
        for (auto it = open.rbegin(); it != open.rend() && !isContainer(*it); ++it) {
          if (sameName(*it, name)) {
            open.erase(std::next(it).base(), open.end());
            break;
          }
        }
      }
      open.push_back(name);
      deepest = std::max(deepest, open.size());
      if (deepest >= stopAt) return deepest;
    }
    // A tag without its ">" has already been counted above; with no ">" left in the text, the scan
    // can end here.
    if (end < 0) break;
    i = end;
  }
  return deepest;
}

std::string textBeyondBound(const QString& text, TextBound bound) {
  switch (bound) {
    case TextBound::RichText: {
      if (auto problem = lengthProblem(text.size(), kMaxMarkupLength, "a rich text"); !problem.empty()) return problem;
      // Each element takes at least three characters ("<b>"): a shorter
      // text cannot nest beyond the bound, and needs no scan.
      if (text.size() <= 3 * static_cast<int>(kMaxRichTextNesting) || !text.contains(u'<')) return {};
      // Stopping at one above the limit is enough to tell the cases apart: 256 levels return 256
      // and pass, while 257 end the scan and are refused.
      if (richTextNesting(text, kMaxRichTextNesting + 1) <= kMaxRichTextNesting) return {};
      return "the rich text nests more than the " + std::to_string(kMaxRichTextNesting) +
             " elements deep the host parses";
    }
    case TextBound::StyleSheet:
      return lengthProblem(text.size(), kMaxMarkupLength, "a style sheet");
    case TextBound::Markdown: {
      if (auto problem = lengthProblem(text.size(), kMaxMarkupLength, "a Markdown text"); !problem.empty()) return problem;
      // Counts single characters, not pairs: "**a** `b`" holds four asterisks and two backticks,
      // so six marks.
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
