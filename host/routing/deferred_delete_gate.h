// Holds back the deletions that Qt's event loop is about to do of an object
// that a call under way still uses. A call that runs a modal loop or waits
// for a callback's return serves further calls nested inside it; those may
// ask Qt to delete, later, an object the waiting call uses, by a way other
// than "DeleteLater" (a close of a widget with WA_DeleteOnClose, a member
// that calls deleteLater itself). Qt would do it in the nested loop, under
// the waiting call. The gate takes such a DeferredDelete event off and asks
// for the deletion again once no call uses the object (PendingUses). GUI
// thread only; installed on the application for as long as it lives.
#pragma once

#include <QObject>

namespace vorn::uihost {

class ObjectTable;

class DeferredDeleteGate final : public QObject {
 public:
  /// Installs itself on the application, when there is one; `table` must
  /// outlive it.
  explicit DeferredDeleteGate(ObjectTable& table);
  ~DeferredDeleteGate() override;
  DeferredDeleteGate(const DeferredDeleteGate&) = delete;
  DeferredDeleteGate& operator=(const DeferredDeleteGate&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ObjectTable& table_;
};

}  // namespace vorn::uihost
