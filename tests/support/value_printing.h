// How GoogleTest shows a Value in a failure message: as the JSON text that
// the writer makes of it, instead of its bytes.
#pragma once

#include <ostream>

#include "protocol/json_writer.h"
#include "vorn/value.h"
#include "protocol/wire.h"

namespace vorn {

inline void PrintTo(const Value& value, std::ostream* os) {
  Value shown = value;
  toWire(shown);
  *os << writeJson(shown).value_or("<a value that JSON cannot hold>");
}

}  // namespace vorn
