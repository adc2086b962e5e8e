// Any bytes as the host's answer: the JSON reader, fromWire, and writing the
// result back. The reader either refuses the text or gives a value that the
// writer can write; what it writes reads back, and a second round changes
// nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "vorn/value.h"
#include "protocol/wire.h"

namespace {

[[noreturn]] void fail(const char* what) {
  __builtin_trap();  // libFuzzer reports the input; `what` names the broken promise
  (void)what;
}

// fromWire, toWire and the writer, as an answer and then a reply take them.
std::optional<std::string> decodeAndWrite(std::string_view text) {
  std::optional<vorn::Value> value = vorn::readJson(text);
  if (!value) return std::nullopt;
  vorn::fromWire(*value);
  vorn::toWire(*value);
  std::optional<std::string> written = vorn::writeJson(*value);
  if (!written) fail("a value read from JSON could not be written");
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> first = decodeAndWrite(text);
  if (!first) return 0;
  // What the writer gives is one JSON text again. The first round may still
  // change handles beyond 2^53 and drop members of references; from the
  // second round on the text is fixed.
  std::optional<std::string> second = decodeAndWrite(*first);
  if (!second) fail("the writer's text does not read back");
  std::optional<std::string> third = decodeAndWrite(*second);
  if (!third || *third != *second) fail("writing the read value again changed it");
  return 0;
}
