// Keeps Qt from painting a window larger than the host lets one be. A
// window's backing store is an image of the window's whole size, made when
// the window is first painted: a window resized (directly, through its
// QWindow, by a minimum size, a fixed width or the application's global
// strut) to a million pixels a side either takes gigabytes or, when the
// image cannot be made, leaves Qt painting through an inactive painter,
// which crashes. The gate takes the paint requests (Expose and
// UpdateRequest) of such a window off, with one line per window as it
// first goes past the bound; the window paints again once it is back
// within it. A native child window paints into its top-level window's
// backing store, and is measured by that window. GUI thread only; installed on the application for as long as
// it lives.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <vector>

namespace vorn::uihost {

/// The largest window the host paints: 16384 pixels a side, and 8192 x 4096
/// pixels in all (128 MB of backing store at 32 bits a pixel), device pixels.
inline constexpr int kMaxWindowSide = 16384;
inline constexpr long long kMaxWindowPixels = 8192LL * 4096;

/// True when a window of `size` (device pixels) is within the bound.
bool isPaintableWindowSize(QSize size);

class OversizedWindowGate final : public QObject {
 public:
  OversizedWindowGate();
  ~OversizedWindowGate() override;
  OversizedWindowGate(const OversizedWindowGate&) = delete;
  OversizedWindowGate& operator=(const OversizedWindowGate&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Reports `window` once while it stays past the bound.
  void reportOnce(QObject* window, QSize size);
  std::vector<QPointer<QObject>> reported_;
};

}  // namespace vorn::uihost
