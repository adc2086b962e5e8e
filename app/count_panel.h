// The panel that shows the click count, and the width it has been given.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLayout.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

/// The main window's panel of fixed width, which holds a content widget that
/// holds the count label. The label gets the panel's width less the left and
/// right margins of the panel's layout and of the content's layout; when its
/// text needs more, fit() widens the panel, and nothing ever narrows it.
///
/// A panel is fitted once per number of digits of the count, which assumes
/// that all digits are equally wide (tabular figures, as in the usual
/// interface fonts).
class CountPanel {
 public:
  /// `panel` has the fixed width `width` and the layout `panelLayout`; the
  /// label sits in `contentLayout`, the layout of the widget in `panelLayout`.
  CountPanel(QWidget panel, QLayout panelLayout, QLayout contentLayout, QLabel label, std::int64_t width);
  CountPanel(const CountPanel&) = delete;
  CountPanel& operator=(const CountPanel&) = delete;

  const QLabel& label() const { return label_; }

  /// To be called once "SetText" with `shown`, the text of `count`, has been
  /// answered. Sends nothing unless `count` has more digits than every count
  /// fitted so far. Then it reads the label's "SizeHint" and "Text": when the
  /// label no longer shows `shown`, the hint may be another count's, and the
  /// panel is left for a later count to fit. Otherwise the panel is widened
  /// with "SetFixedWidth" to the hint's width plus the margins, unless it is
  /// already that wide. The first fit reads the margins ("ContentsMargins" of
  /// both layouts). An answer that breaks its rule leaves the panel as it is
  /// (the reason is printed) and the count unfitted. Any thread, several at
  /// once; the widths sent only ever grow.
  void fit(std::int64_t count, std::string_view shown);

 private:
  const QWidget panel_;
  const QLayout panelLayout_;
  const QLayout contentLayout_;
  const QLabel label_;
  /// Digits of the longest count the panel has been fitted to; written under
  /// mutex_, read without it to skip the counts that need nothing.
  std::atomic<int> fittedDigits_{0};
  /// Guards what follows, and keeps the widths sent in increasing order. Held
  /// across "ContentsMargins" and "SetFixedWidth", which run no handler.
  std::mutex mutex_;
  std::optional<std::int64_t> margins_;  ///< left and right of both layouts together, once read
  std::int64_t width_;                   ///< the fixed width last sent
};

}  // namespace vorn
