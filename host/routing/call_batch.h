// A batch: the body of /syncBatchIntoLocal, a JSON array of call messages
// that the host performs in order, in one turn of the GUI thread, and answers
// with the array of their answers.
//
// An argument, or the receiver of a method message, may be {"___answer": n}:
// the answer of message n of the same batch (counted from 0), which must come
// before it. As an argument it stands for that answer as it was given (an
// ObjectReference, a number, a text...); as a receiver, for the handle of the
// ObjectReference it answered.
//
// The whole batch is checked before any of it is performed; a batch that
// fails the check is performed not at all. Failures that only show while
// performing (a refused call, a receiver that is no object) answer null for
// that message, as a single call would; a message that refers to one of them
// is refused in turn, and the batch goes on with the next message.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

namespace vorn::uihost {

/// Checks `body` (the decoded batch) and throws CallRefused with a short
/// reason ("message 2: the message is not a call message", "message 3 refers
/// to message 5, which does not come before it") unless it is an array whose
/// every element is a call message in the static or method form (no
/// ReturnMessage) and whose every reference names an earlier message.
void checkBatch(const nlohmann::json& body);

/// What the batch's messages have answered so far.
struct BatchAnswers {
  std::vector<nlohmann::json> values;  ///< one per message performed, null when refused
  std::vector<bool> failed;            ///< the message was refused
};

/// Message `message` with every reference replaced by the answer it names.
/// Throws CallRefused when it refers to a message that failed, or when its
/// receiver refers to an answer that is not an ObjectReference. Only for a
/// message of a batch that passed checkBatch.
nlohmann::json withAnswers(nlohmann::json message, const BatchAnswers& answers);

}  // namespace vorn::uihost
