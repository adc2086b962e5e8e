// Many calls in one request to the host.
#pragma once

namespace vorn {

class CallBatch;

/// A scope inside which the calling thread's calls whose answers the program
/// does not read (setters, adds, shows, connects' disconnects, destroys) are
/// gathered, and constructors give proxies at once whose handles come with
/// the batch's answer. What was gathered goes to the host as one request,
/// performed there in order in one turn of its GUI thread:
/// - when the outermost Batch of the thread ends (scopes nest into one);
/// - when a call needs its answer (a getter, an Exec, a Connect on an
///   object made in the batch): everything gathered goes first, in order, in
///   the same request as that call;
/// - when the program reads the handle of a proxy made in the batch;
/// - when the gathered messages reach 8 MiB (the next ones start a new batch);
/// - on send().
/// Handlers that run while a batch is being sent (nested in one of its calls)
/// send their own calls at once, unless they open a Batch of their own; they
/// cannot use the proxies that the batch being sent makes. A Batch belongs
/// to the thread that made it: other threads' calls are not gathered, and a
/// proxy made in it can be used on another thread only once it has been
/// sent. A constructor the host refused shows when its proxy is used: the
/// operation using it prints why and throws OperationAbandoned.
class Batch {
 public:
  Batch();
  /// The outermost scope sends what is gathered; never throws.
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  /// Sends what is gathered now.
  void send();

 private:
  CallBatch* own_ = nullptr;        // owned; null when joined to an outer scope
  CallBatch* outer_ = nullptr;      // the batch that gathered before this scope
};

}  // namespace vorn
