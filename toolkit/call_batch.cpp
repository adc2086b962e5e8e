/*
 * Gathers toolkit calls into one JSON array, posts it to the host in a single exchange and hands
 * the answers to the handles waiting for them. Each call passes through append, which adds its
 * text to body_, and then gets one entry in entries_, so the entry at position i belongs to answer
 * i. send empties both, makes the exchange and settles or fails the handles of gathered
 * constructors. A Batch scope sets the thread's gathering batch and sends what is left when it
 * ends.
 */
#include "toolkit/call_batch.h"

#include <optional>
#include <utility>

#include "callbacks/run_callback.h"
#include "protocol/json_writer.h"
#include "protocol/protocol_constants.h"
#include "protocol/wire.h"
#include "toolkit/toolkit_call.h"
#include "toolkit/toolkit_link.h"
#include "transport/call_host.h"
#include "vorn/batch.h"
#include "vorn/console.h"

namespace vorn {
namespace {

// Null outside a Batch scope. It is per thread, so calls on other threads do not join this batch;
// the Batch that created the object owns it.
thread_local CallBatch* tGathering = nullptr;

Value answerReference(std::ptrdiff_t position) {
  Object reference;
  reference.emplace(std::string(protocol::kAnswerReferenceKey), static_cast<std::uint64_t>(position));
  return Value(std::move(reference));
}

}  // namespace

CallBatch* CallBatch::gathering() { return tGathering; }

CallBatch* CallBatch::setGathering(CallBatch* batch) { return std::exchange(tGathering, batch); }

// A receiver made earlier in the same batch has no handle yet, so its position stands in: one made
// by entry 2 becomes a reference to 2. Any other receiver is replaced by its handle. The new value
// is built before the assignment, as receiver points into message[1].
void settleReceiver(Array& message, const PendingHandle::Source* batch) {
  if (message.size() < 2) return;
  const ObjectProxy* receiver = message[1].as<ObjectProxy>();
  if (receiver == nullptr) return;
  const std::ptrdiff_t position = receiver->pending() ? receiver->pending()->positionIn(batch) : -1;
  message[1] = position >= 0 ? answerReference(position) : Value(receiver->handle());
}

// After true the caller must add exactly one entry, since the comma and the positions depend on
// entries_. On false the message has added nothing to body_.
bool CallBatch::append(Array& message) {
  // Before converting: once converted, the message may refer to this batch.
  if (body_.size() >= kSendAtBytes) sendNow();
  settleReceiver(message, this);
  Value converted(std::move(message));
  toWire(converted, this);
  const std::optional<std::string> text = writeJson(converted);
  if (!text) return false;
  if (!entries_.empty()) body_ += ',';
  body_ += *text;
  return true;
}

void CallBatch::gather(Array message) {
  if (!append(message)) {
    // As a single call: what was gathered goes first, then the empty body.
    sendNow();
    toolkitLink().post(protocol::kCallEndpoint, "");
    return;
  }
  entries_.push_back({});
}

ObjectProxy CallBatch::gatherConstructor(Array message, std::string_view operation, const ProxyKind& kind) {
  if (!append(message)) {
    sendNow();
    toolkitLink().post(protocol::kCallEndpoint, "");
    auto failed = PendingHandleRef::make(*this, 0);
    failed->fail(answerMismatchLine(operation, Value(), "an object of class \"" + std::string(kind.wireName) + "\""));
    return ObjectProxy(std::move(failed), kind);
  }
  // Counted after append, which may have sent what came before.
  auto made = PendingHandleRef::make(*this, entries_.size());
  // The kind is kept by address and compared by address in send, so it must outlive the exchange.
  entries_.push_back({made, std::string(operation), &kind});
  return ObjectProxy(std::move(made), kind);
}

Value CallBatch::sendWith(Array message) {
  // Read before append, which moves the message's contents away.
  const bool runsLoop = runsHostLoop(message);
  if (!append(message)) {
    sendNow();
    toolkitLink().post(protocol::kCallEndpoint, "");
    return Value();
  }
  entries_.push_back({});
  Value answers = send(runsLoop);
  Array* values = answers.as<Array>();
  if (values == nullptr || values->empty()) return Value();
  // This call's entry was added last, so its answer is the last one.
  return std::move(values->back());
}

void CallBatch::sendNow() {
  if (!entries_.empty()) send();
}

Value CallBatch::send(bool runsLoop) {
  std::string text;
  text.reserve(body_.size() + 2);
  text += '[';
  text += body_;
  text += ']';
  body_.clear();
  // Both members are emptied before the exchange, so calls gathered later start again at position
  // 0.
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  for (const Entry& entry : entries) {
    if (entry.made) entry.made->markSent();
  }

  // Handlers that run nested in the batch's calls send at once.
  struct Restore {
    CallBatch* outer;
    // Runs on an exception too, so the scope goes on gathering afterwards.
    ~Restore() { tGathering = outer; }
  } restore{std::exchange(tGathering, nullptr)};
  static const CallbackRunner dispatcher = runCallback;
  Value answer = callHostBatch(toolkitLink(), std::move(text), dispatcher, handlerLoopWait(runsLoop));

  const Array* values = answer.as<Array>();
  // Answers are matched by position alone. With 3 entries and 2 answers no position can be relied
  // on, so each waiting handle fails.
  const bool whole = values != nullptr && values->size() == entries.size();
  if (!whole) {
    printErr("uihost answered a batch of " + std::to_string(entries.size()) + " calls with " +
             describeAnswer(answer) + ", expected an array of " + std::to_string(entries.size()) + " answers");
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (!entry.made) continue;
    const std::string expected = "an object of class \"" + std::string(entry.kind->wireName) + "\"";
    if (!whole) {
      entry.made->fail(answerMismatchLine(entry.operation, Value(), expected) + " (its batch got no answer)");
      continue;
    }
    const ObjectProxy* object = (*values)[i].as<ObjectProxy>();
    if (object != nullptr && !object->isNull() && object->kind() == entry.kind) {
      entry.made->settle(object->handle());
    } else {
      entry.made->fail(answerMismatchLine(entry.operation, (*values)[i], expected));
    }
  }
  return answer;
}

Batch::Batch() {
  // own_ stays null in a nested scope, so its destructor sends nothing and its calls leave with
  // the enclosing batch.
  if (CallBatch::gathering() != nullptr) return;  // joins the enclosing scope's batch
  own_ = new CallBatch();
  outer_ = CallBatch::setGathering(own_);
}

Batch::~Batch() {
  if (!own_) return;
  try {
    own_->sendNow();
  } catch (const std::exception& failure) {
    // Only allocation failures reach here; the handles still pending fail
    // when read, since the batch is gone.
    printErr(std::string("a batch could not be sent: ") + failure.what());
  }
  // Comes after sendNow, because send puts own_ back as the gathering batch when it returns, and
  // before the delete, so the thread never points at a freed batch.
  CallBatch::setGathering(outer_);
  delete own_;
}

void Batch::send() {
  // In a nested scope this sends the enclosing batch's calls as well; gathering then continues.
  if (CallBatch* batch = CallBatch::gathering()) batch->sendNow();
}

}  // namespace vorn
