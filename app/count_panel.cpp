#include "count_panel.h"

#include <utility>

#include "vorn/label_operations.h"
#include "vorn/layout_operations.h"
#include "vorn/error.h"
#include "vorn/widget_operations.h"

namespace vorn {
namespace {

/// Of a count of 0 or more.
int digitsOf(std::int64_t count) {
  int digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}

}  // namespace

CountPanel::CountPanel(Proxy<qt::QWidget> panel, Proxy<qt::QLayout> panelLayout,
                       Proxy<qt::QLayout> contentLayout, Proxy<qt::QLabel> label, std::int64_t width)
    : panel_(std::move(panel)),
      panelLayout_(std::move(panelLayout)),
      contentLayout_(std::move(contentLayout)),
      label_(std::move(label)),
      width_(width) {}

void CountPanel::fit(std::int64_t count, std::string_view shown) {
  const int digits = digitsOf(count);
  if (digits <= fittedDigits_.load()) return;
  try {
    const Size hint = sizeHint(label_);
    // Every count is shown once: if the label still shows this one, it showed
    // it when the hint was taken.
    if (text(label_) != shown) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!margins_) {
      margins_ = horizontal(contentsMargins(panelLayout_)) + horizontal(contentsMargins(contentLayout_));
    }
    const std::int64_t needed = hint.width + *margins_;
    if (needed > width_) {
      setFixedWidth(panel_, needed);
      width_ = needed;
    }
    if (digits > fittedDigits_.load()) fittedDigits_.store(digits);
  } catch (const OperationAbandoned&) {
    // Already printed; the count is shown, only the widening is left undone.
  }
}

}  // namespace vorn
