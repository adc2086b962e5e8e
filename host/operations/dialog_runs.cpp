/*
 * Holds the reply channels waiting on each open dialog and answers them together when it finishes
 * or is destroyed; start() fills a dialog's list and finish() empties it.
 */
#include "host/operations/dialog_runs.h"

#include <string>

namespace vorn::uihost {

void DialogRuns::start(QDialog* dialog, ReplyChannelPtr channel) {
  auto [it, first] = pending_.try_emplace(dialog);
  it->second.push_back(std::move(channel));
  // The entry outlives a finish, so a dialog run again reuses these connections instead of
  // answering through doubled ones.
  if (first) {
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [this, dialog](int result) { finish(dialog, result); });
    QObject::connect(dialog, &QObject::destroyed, dialog, [this, dialog] {
                       finish(dialog, 0);
                       pending_.erase(dialog);
                     },
                     Qt::DirectConnection);
  }
  if (!dialog->isVisible()) {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setResult(0);
    dialog->show();
  }
}

void DialogRuns::finish(QDialog* dialog, int result) {
  auto it = pending_.find(dialog);
  if (it == pending_.end()) return;
  // Taken out first, so a later finish or destruction finds an empty list and answers nobody
  // twice.
  std::vector<ReplyChannelPtr> channels = std::move(it->second);
  it->second.clear();
  const std::string answer = std::to_string(result);
  for (auto& channel : channels) {
    trace_.recordEvent("exec-finished", {{"answer", answer}});
    channel->answer(answer);
  }
}

}  // namespace vorn::uihost
