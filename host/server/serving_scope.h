// Which server the calling thread serves at this moment (inside its
// serveReady()). An answer given there is written at once, in the same turn;
// one given anywhere else (another thread, or the serving thread between
// turns) is handed to the server's next turn.
#pragma once

namespace vorn::uihost {

struct ConnectionShared;

/// Marks the calling thread as serving `shared` for the scope's life; scopes
/// nest (a dispatch that runs a nested event loop serves again).
class ServingScope {
 public:
  explicit ServingScope(const ConnectionShared& shared);
  ~ServingScope();
  ServingScope(const ServingScope&) = delete;
  ServingScope& operator=(const ServingScope&) = delete;

 private:
  const ConnectionShared* outer_;
};

/// True on a thread inside a ServingScope of `shared`. Any thread.
bool servingOnThisThread(const ConnectionShared& shared);

}  // namespace vorn::uihost
