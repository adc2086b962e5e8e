// Value objects that point into something else: a model index into its
// model, a text block into its document. Kept as they are, they would
// dangle once their model or document goes, and the next call on them would
// read freed memory. The table keeps them in a form Qt keeps up to date (a
// persistent index, a cursor on the block), and each use sees the current
// value: an invalid index or block once what they point into is gone. Qt
// answers the members of an invalid one safely, all but the few that the
// generated dispatch checks first (tools/qt_api/policy.py,
// NEEDS_VALID_RECEIVER); the dispatch also checks that such a value given
// to a model, view or editor points into that one's own model or document.
// GUI thread only.
#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QTextBlock>
#include <QTextCursor>

#include "host/routing/host_value.h"

namespace vorn::uihost {

template <>
class HostValueOf<QModelIndex> final : public HostValue {
 public:
  explicit HostValueOf(const QModelIndex& index) : kept_(index) {}
  void* self() override {
    current_ = kept_;
    return &current_;
  }

 private:
  QPersistentModelIndex kept_;
  QModelIndex current_;
};

template <>
class HostValueOf<QTextBlock> final : public HostValue {
 public:
  explicit HostValueOf(const QTextBlock& block) : kept_(block.isValid() ? QTextCursor(block) : QTextCursor()) {}
  void* self() override {
    current_ = kept_.isNull() ? QTextBlock() : kept_.block();
    return &current_;
  }

 private:
  QTextCursor kept_;
  QTextBlock current_;
};

}  // namespace vorn::uihost
