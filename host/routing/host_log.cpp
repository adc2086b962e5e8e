/*
 * Builds the lines the host writes through printErr. Error reports and Qt's messages pass through
 * sanitizeLogText first, while emitAsyncCallback writes its payload unchanged, since that line
 * must keep its marker.
 */
#include "host/routing/host_log.h"

#include <QtGlobal>
#include <QString>

#include "vorn/console.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

namespace {
constexpr std::size_t kMaxLogBytes = 1000;
}

std::string sanitizeLogText(std::string_view text) {
  std::string clean;
  clean.reserve(std::min(text.size(), kMaxLogBytes + 8));
  for (unsigned char c : text) {
    clean.push_back(c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c));
  }
  // Removing a colon can never form a new marker, so one pass suffices.
  for (std::size_t at = clean.find(protocol::kSyncLineMarker); at != std::string::npos;
       at = clean.find(protocol::kSyncLineMarker, at + protocol::kSyncLineMarker.size())) {
    // Offset 4 is the colon; "async:" contains the same marker and becomes "async;".
    clean[at + 4] = ';';
  }
  if (clean.size() > kMaxLogBytes) {
    // A byte of the form 10xxxxxx continues a character, so the cut steps back to that character's
    // first byte: a three-byte character at 999 to 1001 moves the cut to 999.
    std::size_t cut = kMaxLogBytes;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
    clean += "...";
  }
  return clean;
}

void reportError(std::string_view text) { printErr("uihost: " + sanitizeLogText(text)); }

void emitAsyncCallback(std::string_view payload) {
  std::string line(protocol::kAsyncLineMarker);
  line.append(payload);
  printErr(line);
}

namespace {
void forwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  printErr("uihost: qt: " + sanitizeLogText(message.toStdString()));
}
}  // namespace

void installQtMessageHandler() { qInstallMessageHandler(forwardQtMessage); }

}  // namespace vorn::uihost
