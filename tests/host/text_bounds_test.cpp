// The nesting estimate behind the rich-text bound, and the bounds at their
// edges.
#include <gtest/gtest.h>

#include <string>

#include "host/operations/text_bounds.h"

namespace vorn::uihost {
namespace {

QString repeated(const char* piece, int times) { return QString(piece).repeated(times); }

TEST(RichTextNesting, CountsWhatTheParserWouldNest) {
  struct Case {
    QString html;
    std::size_t depth;
  } cases[] = {
      {"plain text, no tags", 0},
      {"a < b and c > d", 0},
      {"<b>bold</b> <i>it</i>", 1},
      {"<p>one<p>two<p>three", 1},                         // a sibling closes a <p>
      {"<ul><li>a<li>b<li>c</ul>", 2},                     // ... and an <li>
      {"<ul><li>a<ul><li>b</ul><li>c</ul>", 4},            // not past a nested list
      {"<table><tr><td>a<td>b<tr><td>c</table>", 3},
      {"<br><img src=x.png><hr/><span/>", 0},              // void and self-closed
      {"<!-- <b><b><b> --><b>x</b>", 1},                   // comments hold no tags
      {"<div><div></span></div></div><div>", 2},           // a stray end tag changes nothing
      {"<DIV><div></DIV>", 2},                             // names in any case
      {repeated("<ul><li>", 1000), 2000},
      {repeated("<li>x", 100000), 1},
      {repeated("<b>", 300) + repeated("</b>", 300) + repeated("<i>", 10), 300},
      {"<b", 1},                                           // a tag cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(richTextNesting(c.html), c.depth) << c.html.left(80).toStdString();
  }
}

TEST(RichTextNesting, StopsAtItsLimitSoThatUnmatchedEndTagsStayCheap) {
  EXPECT_EQ(richTextNesting(repeated("<ul><li>", 1000), 257), 257u);
  EXPECT_EQ(richTextNesting(repeated("<b>", 10), 257), 10u);
  // Without the stop, each unmatched end tag would search 100,000 open
  // elements; with it, the depth is known at the 257th.
  const QString unmatched = repeated("<b>", 100000) + repeated("</i>", 100000);
  EXPECT_EQ(richTextNesting(unmatched, 257), 257u);
  EXPECT_FALSE(textBeyondBound(unmatched.left(kMaxMarkupLength), TextBound::RichText).empty());
}

TEST(TextBounds, RefuseJustBeyondTheirLimits) {
  struct Case {
    QString text;
    TextBound bound;
    bool refused;
  } cases[] = {
      {repeated("<b>", kMaxRichTextNesting), TextBound::RichText, false},
      {repeated("<b>", kMaxRichTextNesting + 1), TextBound::RichText, true},
      {QString(kMaxMarkupLength, 'x'), TextBound::RichText, false},
      {QString(kMaxMarkupLength + 1, 'x'), TextBound::RichText, true},
      {QString(kMaxMarkupLength + 1, 'x'), TextBound::StyleSheet, true},
      {repeated("*", kMaxMarkdownMarks), TextBound::Markdown, false},
      {repeated("`", kMaxMarkdownMarks + 1), TextBound::Markdown, true},
      {repeated("a_b ", 10000), TextBound::Markdown, false},
      {QString(kMaxDateFormatLength, 'd'), TextBound::DateFormat, false},
      {QString(kMaxDateFormatLength + 1, 'd'), TextBound::DateFormat, true},
      // A date format is not markup: tags in it are only characters.
      {repeated("<b>", 300), TextBound::DateFormat, false},
  };
  for (const auto& c : cases) {
    const std::string problem = textBeyondBound(c.text, c.bound);
    EXPECT_EQ(!problem.empty(), c.refused) << c.text.left(40).toStdString() << ": " << problem;
  }
}

}  // namespace
}  // namespace vorn::uihost
