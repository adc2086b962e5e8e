// What the host writes on its standard error. The program reads that stream
// and takes every line holding "sync:" or "async:" for a callback request, so
// any other text (error reports, Qt's own warnings) is cleaned of those
// markers and of line breaks before it is written.
#pragma once

#include <string>
#include <string_view>

namespace vorn::uihost {

/// `text` as one safe line: line breaks and other control characters become
/// spaces, every "sync:" loses its colon ("sync;"), and the result is cut to
/// at most 1000 bytes (on a UTF-8 boundary).
std::string sanitizeLogText(std::string_view text);

/// Writes "uihost: " + sanitizeLogText(text) as one line on standard error.
/// Any thread.
void reportError(std::string_view text);

/// Writes the callback request line "async:" + payload (one write, LF
/// terminated). `payload` is the compact JSON text of a CallbackPayload and
/// must hold no line break or marker (JSON escaping guarantees the former,
/// the keys the host builds the latter). Any thread.
void emitAsyncCallback(std::string_view payload);

/// Routes Qt's warnings and errors through sanitizeLogText onto standard
/// error, prefixed "uihost: qt: "; debug and info messages are dropped.
/// Call before the QApplication is made.
void installQtMessageHandler();

}  // namespace vorn::uihost
