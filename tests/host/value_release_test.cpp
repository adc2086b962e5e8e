// The program's wrappers against the real host: a value object goes from the
// host's table with the last wrapper of it, once, and a kept one stays; a
// widget stays whatever happens to its wrappers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/host_token.h"
#include "host_session.h"
#include "support/host_environment.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QWidget.h"

namespace vorn::test {
namespace {

class ValueReleaseOnHost : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    setHostToken(testHostToken());
  }
  /// The font's family as the host answers it by handle alone: null once
  /// the handle is no longer in its table.
  static json familyOf(std::uint64_t font) { return call(methodCall(font, "gui.QFont", "Family")); }
};

TEST_F(ValueReleaseOnHost, TheLastWrapperReleasesTheValueAndAWidgetOutlivesItsWrappers) {
  const auto window = vorn::QWidget::create();
  std::uint64_t shared = 0;
  std::uint64_t kept = 0;
  std::uint64_t label = 0;
  {
    std::optional<vorn::QFont> font(vorn::QFont::create("Serif", 12));
    shared = font->remoteHandle();
    const vorn::QFont copy = *font;
    font.reset();
    EXPECT_EQ(familyOf(shared), "Serif") << "a copy still holds it";

    const vorn::QFont keep = vorn::QFont::create("Mono");
    kept = keep.keepInHost().handle();

    const vorn::QLabel text = vorn::QLabel::create("stays", window);
    text.setFont(copy);
    label = text.remoteHandle();
  }
  EXPECT_TRUE(familyOf(shared).is_null()) << "released with the last copy";
  EXPECT_EQ(familyOf(kept), "Mono");
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "stays");
  // The label took a copy of the font: Qt's own value semantics.
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Font")).value("___className", ""), "gui.QFont");
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
