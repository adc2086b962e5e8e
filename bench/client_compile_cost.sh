#!/usr/bin/env bash
# The compile cost of the generated typed API for a program: the time to
# compile a translation unit that uses five classes (include/vorn/qt/), against
# the same unit without them. Each is compiled RUNS times (default 5); the
# medians are printed, and their difference, which is the cost that matters.
#   bench/client_compile_cost.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cxx=${CXX:-c++}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-compile-cost-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/empty.cpp" <<'CPP'
#include <string>
int main() { return static_cast<int>(std::string("x").size()) - 1; }
CPP
cat >"$work/five.cpp" <<'CPP'
#include <string>

#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QPushButton.h"

int main() {
  using namespace vorn;
  auto window = QMainWindow::create(nullptr, Enum{0});
  auto label = QLabel::create("Clicked: 0", &window, Enum{0});
  auto button = QPushButton::create("Click Me!", &window);
  auto edit = QLineEdit::create(&window);
  auto combo = QComboBox::create(&window);
  button.connectClicked([label](bool) { label.setText("clicked"); });
  edit.connectTextChanged([label](std::string text) { label.setText(text); });
  combo.addItems({"a", "b"});
  window.setWindowTitle("five classes");
  window.show();
  return static_cast<int>(std::string("x").size()) - 1;
}
CPP

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$cxx" -std=c++20 -O2 -I. -Iinclude -c "$work/$1.cpp" -o "$work/$1.o"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done | median
}
empty=$(measure empty)
five=$(measure five)
printf 'empty unit: %.2f s; five classes: %.2f s; the API adds %.2f s\n' "$empty" "$five" "$(echo "$five - $empty" | bc)"
