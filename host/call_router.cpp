#include "host/call_router.h"

#include "host/process/file_open_guard.h"

#include "protocol/json_reader.h"
#include "protocol/proxy_registry.h"
#include "host/routing/call_batch.h"
#include "host/routing/call_message.h"
#include "host/routing/json_nesting.h"
#include "host/operations/generated_dispatch.h"
#include "host/routing/host_log.h"
#include "host/routing/wire_class.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

using json = nlohmann::json;

CallRouter::CallRouter(CallTrace trace)
    : trace_(std::move(trace)),
      delivery_(trace_),
      signalConnections_(delivery_),
      dialogs_(trace_) {}

namespace {

/// Records the handles that `value` names (an ObjectReference, or arrays and
/// objects holding them) as uses of the call being served.
void recordReferences(const json& value, PendingUses& uses, int depth) {
  if (value.is_array()) {
    if (depth > 2) return;
    for (const json& element : value) recordReferences(element, uses, depth + 1);
  } else if (value.is_object()) {
    auto pointer = value.find(protocol::kPointerKey);
    if (pointer != value.end()) {
      if (auto handle = handleFromJson(*pointer)) uses.use(*handle);
    } else if (depth <= 2) {
      for (const json& element : value) recordReferences(element, uses, depth + 1);
    }
  }
}

/// Marks the receiver and the object arguments of `message` as used until
/// the call returns, so that a call nested inside it (served from a modal
/// loop or while a callback's return is awaited) cannot release them under
/// it; then does the releases that waited for them.
class CallUses {
 public:
  CallUses(ObjectTable& table, const CallMessage& message)
      : table_(table), started_(table.pendingUses().beginCall()) {
    PendingUses& uses = table.pendingUses();
    if (message.kind == CallMessage::Kind::Method) uses.use(message.handle);
    for (const json& argument : message.args) {
      if (argument.is_structured()) recordReferences(argument, uses, 0);
    }
  }
  ~CallUses() {
    table_.pendingUses().endCall(started_);
    table_.pendingUses().runFreed(table_);
  }
  CallUses(const CallUses&) = delete;
  CallUses& operator=(const CallUses&) = delete;

 private:
  ObjectTable& table_;
  const PendingUses::CallMark started_;
};

/// The compact text of an answer. Null, what most calls answer, is written
/// without a serializer, which costs more than the rest of the answer.
std::string answerText(const json& answer) {
  if (answer.is_null()) return "null";
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

json CallRouter::runCall(const CallMessage& message, ServedCall& call, bool& deferred) {
  const CallUses uses(table_, message);
  // The dispatch is the only lookup; a member that answers later (Exec)
  // takes the call's channel and says so here.
  LaterAnswers later{dialogs_, call};
  auto answered = [&](json answer) {
    deferred = later.deferred;
    return answer;
  };

  if (message.kind == CallMessage::Kind::Static) {
    if (auto answer = runGeneratedStatic(message, table_, signalConnections_, &later)) return answered(*answer);
    throw CallRefused("unknown operation");
  }

  const std::string_view qtClass = qtClassOfWire(message.className);
  if (qtClass.empty()) throw CallRefused("unknown class " + message.className);
  const HostObject* entry = table_.find(message.handle);
  if (entry == nullptr) {
    throw CallRefused(table_.wasIssued(message.handle) ? "the object no longer exists" : "unknown handle");
  }
  if (entry->isValue()) {
    if (message.className != entry->wireClass) throw CallRefused("the object is a " + entry->wireClass);
    if (auto answer = runGeneratedValueMethod(message, *entry, table_, signalConnections_, &later)) {
      return answered(*answer);
    }
    throw CallRefused("unknown method");
  }
  if (entry->isItem()) {
    if (entry->item == nullptr) throw CallRefused("the object no longer exists");
    const ProxyKind* asked = findProxyKind(message.className);
    const ProxyKind* own = findProxyKind(entry->wireClass);
    if (asked == nullptr || own == nullptr || !own->isA(*asked)) {
      throw CallRefused("the object is a " + entry->wireClass);
    }
    if (auto answer = runGeneratedItemMethod(message, *entry, table_, signalConnections_, &later)) {
      return answered(*answer);
    }
    throw CallRefused("unknown method");
  }
  QObject* receiver = entry->object.data();
  if (receiver == nullptr) throw CallRefused("the object no longer exists");
  const QMetaObject* asClass = findInChain(receiver->metaObject(), qtClass);
  if (asClass == nullptr) {
    throw CallRefused(std::string("the object is a ") + receiver->metaObject()->className() +
                      ", not a " + std::string(qtClass));
  }
  if (isRestrictedClass(receiver->metaObject())) throw CallRefused("the object is not available");
  if (HostConnections::handles(message)) return hostConnections_.serve(message, receiver, table_);
  if (auto answer = runGeneratedMethod(message, receiver, table_, signalConnections_, &later)) {
    return answered(*answer);
  }
  throw CallRefused("unknown method");
}

CallRouter::ServingScope::ServingScope(CallRouter& owner) : router(owner) {
  // Between calls no entry is held (nested calls run inside an outer one), so
  // the entries of objects Qt deleted meanwhile can go.
  if (router.servingDepth_ == 0) router.table_.forgetReleased();
  // The destroyed() signals that were under way have been answered.
  router.table_.forgetDyingAddresses();
  beginCallFileReports();
  ++router.servingDepth_;
}

CallRouter::ServingScope::~ServingScope() {
  --router.servingDepth_;
  endCallFileReports();
}

json CallRouter::decodeBody(const std::string& body, bool& bodyIsJson) {
  // Refused before anything recursive (parsing, copying, tracing) sees it.
  if (!nestingWithin(body, static_cast<std::size_t>(kMaxJsonDepth))) {
    throw CallRefused("the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  try {
    json decoded = json::parse(body);
    bodyIsJson = true;
    return decoded;
  } catch (const json::exception&) {
    throw CallRefused("the body is not valid JSON");
  }
}

json CallRouter::runLabelled(const CallMessage& message, ServedCall& call, bool& deferred) {
  try {
    if (servingDepth_ > kMaxNestedCalls) {
      throw CallRefused("calls nest deeper than " + std::to_string(kMaxNestedCalls) + " levels");
    }
    return runCall(message, call, deferred);
  } catch (const CallRefused& refused) {
    throw CallRefused(describeCall(message) + ": " + refused.what());
  }
}

void CallRouter::serve(const std::string& body, ReplyChannelPtr channel) {
  const ServingScope scope(*this);
  ServedCall call{std::move(channel), false, {}};
  bool bodyIsJson = false;
  std::string answer = "null";
  bool deferred = false;
  delivery_.enter(call);
  try {
    const CallMessage message = parseCallMessage(decodeBody(body, bodyIsJson));
    if (message.kind == CallMessage::Kind::Return) {
      if (!delivery_.resumeInnermost(call)) throw CallRefused("no call waits for a return message");
      deferred = true;
    } else {
      answer = answerText(runLabelled(message, call, deferred));
    }
  } catch (const CallRefused& refused) {
    reportError(refused.what());
    answer = "null";
    deferred = false;
  } catch (const std::exception& failure) {
    reportError(std::string("call failed: ") + failure.what());
    answer = "null";
    deferred = false;
  }
  delivery_.leave(call);
  trace_.recordCall(body, bodyIsJson, deferred ? "<later>" : answer);
  if (!deferred && call.channel) call.channel->answer(answer);
}

void CallRouter::serveBatch(const std::string& body, ReplyChannelPtr channel) {
  const ServingScope scope(*this);
  ServedCall call{std::move(channel), false, {}};
  bool bodyIsJson = false;
  json batch;
  try {
    batch = decodeBody(body, bodyIsJson);
    checkBatch(batch);
  } catch (const std::exception& refused) {
    reportError(std::string("batch refused: ") + refused.what());
    trace_.recordCall(body, bodyIsJson, "null");
    call.channel->answer("null");
    return;
  }

  BatchAnswers answers;
  answers.values.reserve(batch.size());
  answers.failed.reserve(batch.size());
  bool deferred = false;
  delivery_.enter(call);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const bool last = i + 1 == batch.size();
    // An operation that answers later completes the batch's answer then;
    // only the last message can, since the ones after it would wait too.
    call.laterAnswer = [&answers, last](ReplyChannelPtr batchChannel) -> ReplyChannelPtr {
      if (!last) throw CallRefused("only the last message of a batch may answer later");
      return std::make_shared<ReplyChannel>(
          [values = answers.values, batchChannel = std::move(batchChannel)](std::string text) mutable {
            values.push_back(json::parse(text, nullptr, false));
            batchChannel->answer(json(std::move(values)).dump(-1, ' ', false, json::error_handler_t::replace));
          });
    };
    json answer = nullptr;
    bool failed = true;
    // The trace has one line per message, as performed (references replaced).
    json performed = trace_.enabled() ? batch[i] : json();
    try {
      performed = withAnswers(std::move(batch[i]), answers);
      const CallMessage message = parseCallMessage(performed);
      answer = runLabelled(message, call, deferred);
      failed = false;
    } catch (const std::exception& refused) {
      reportError("batch message " + std::to_string(i) + ": " + refused.what());
      deferred = false;
    }
    if (trace_.enabled()) {
      trace_.recordCall(performed.dump(-1, ' ', false, json::error_handler_t::replace), true,
                        deferred ? "<later>" : answer.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    answers.values.push_back(std::move(answer));
    answers.failed.push_back(failed);
  }
  call.laterAnswer = nullptr;
  delivery_.leave(call);
  if (deferred || !call.channel) return;
  call.channel->answer(json(std::move(answers.values)).dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace vorn::uihost
