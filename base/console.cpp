/*
 * Prints whole lines to standard output or standard error, or to a sink while one is set. One
 * mutex covers both the output and the change of sink, so lines printed here by several threads do
 * not mix and a sink is not replaced while it runs.
 */
#include "vorn/console.h"
#include "base/console_sink.h"

#include "base/write_all.h"

#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>

namespace vorn {
namespace {

std::mutex& consoleMutex() {
  static std::mutex m;
  return m;
}

std::function<void(Stream, std::string_view)>& consoleSink() {
  static std::function<void(Stream, std::string_view)> sink;
  return sink;
}

void printLine(Stream stream, std::string_view line) {
  std::string whole;
  // Line and line feed share one buffer, built before the lock is taken to keep the locked part
  // short.
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  std::lock_guard<std::mutex> lock(consoleMutex());
  if (consoleSink()) {
    // Runs with the mutex held: a sink that itself prints or sets a sink would lock it twice on
    // one thread.
    consoleSink()(stream, line);
    return;
  }
  // A failing console has nowhere left to report to.
  (void)writeAll(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO, whole);
}

}  // namespace

void printOut(std::string_view line) { printLine(Stream::Out, line); }
void printErr(std::string_view line) { printLine(Stream::Err, line); }

namespace seams {
void setConsoleSink(std::function<void(Stream, std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(consoleMutex());
  consoleSink() = std::move(sink);
}
}  // namespace seams

}  // namespace vorn
