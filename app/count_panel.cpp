#include "count_panel.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "vorn/error.h"

namespace vorn {
namespace {

/// The width the margins take: left and right together.
std::int64_t horizontal(const QMargins& margins) {
  return std::int64_t{margins.left()} + margins.right();  // no int overflow, whatever the host answered
}

/// Of a count of 0 or more.
int digitsOf(std::int64_t count) {
  int digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}

}  // namespace

CountPanel::CountPanel(QWidget panel, QLayout panelLayout, QLayout contentLayout, QLabel label, std::int64_t width)
    : panel_(std::move(panel)),
      panelLayout_(std::move(panelLayout)),
      contentLayout_(std::move(contentLayout)),
      label_(std::move(label)),
      width_(width) {}

void CountPanel::fit(std::int64_t count, std::string_view shown) {
  const int digits = digitsOf(count);
  if (digits <= fittedDigits_.load()) return;
  try {
    const QSize hint = label_.sizeHint();
    // Every count is shown once: if the label still shows this one, it showed
    // it when the hint was taken.
    if (label_.text() != shown) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!margins_) {
      margins_ = horizontal(panelLayout_.contentsMargins()) + horizontal(contentLayout_.contentsMargins());
    }
    const std::int64_t needed = std::int64_t{hint.width()} + *margins_;
    if (needed > width_) {
      // Qt's widths are ints; a hint or margins that no style gives saturate.
      panel_.setFixedWidth(static_cast<int>(
          std::clamp<std::int64_t>(needed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
      width_ = needed;
    }
    if (digits > fittedDigits_.load()) fittedDigits_.store(digits);
  } catch (const OperationAbandoned&) {
    // Already printed; the count is shown, only the widening is left undone.
  }
}

}  // namespace vorn
