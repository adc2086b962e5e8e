// "Exec" without blocking the GUI thread in QDialog::exec(): the dialog is
// made application-modal and shown, and the Exec request is answered with
// the result code when the dialog emits finished(int) (Accept, Reject, a
// close by the user). A dialog that Qt deletes first answers 0. Several
// Exec requests on one open dialog are all answered when it finishes.
// GUI thread only.
#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "host/routing/call_trace.h"
#include "host/server/reply_channel.h"

namespace vorn::uihost {

class DialogRuns {
 public:
  explicit DialogRuns(CallTrace& trace) : trace_(trace) {}

  /// Shows `dialog` modally and answers `channel` once it has finished.
  void start(QDialog* dialog, ReplyChannelPtr channel);

 private:
  void finish(QDialog* dialog, int result);
  CallTrace& trace_;
  std::map<QDialog*, std::vector<ReplyChannelPtr>> pending_;
};

}  // namespace vorn::uihost
