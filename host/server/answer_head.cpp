/*
 * Builds the head of a 200 answer by appending to one string, with the content type copied in
 * unchanged and the body left to the caller.
 */
#include "host/server/answer_head.h"

#include <charconv>

namespace vorn::uihost {

std::string okAnswerHead(unsigned version, bool keepAlive, std::string_view contentType, std::size_t bodyBytes) {
  std::string head;
  writeOkAnswerHead(head, version, keepAlive, contentType, bodyBytes);
  return head;
}

void writeOkAnswerHead(std::string& head, unsigned version, bool keepAlive, std::string_view contentType,
                       std::size_t bodyBytes) {
  head.clear();
  head.reserve(96 + contentType.size());
  head += "HTTP/";
  // The version holds major and minor as two decimal digits: 11 gives '1' and '1', 10 gives '1'
  // and '0'.
  head += static_cast<char>('0' + version / 10 % 10);
  head += '.';
  head += static_cast<char>('0' + version % 10);
  head += " 200 OK\r\nContent-Type: ";
  head += contentType;
  head += "\r\n";
  // From HTTP/1.1 on a connection stays open unless told; before, it
  // closes unless told.
  if (version < 11 && keepAlive) head += "Connection: keep-alive\r\n";
  if (version >= 11 && !keepAlive) head += "Connection: close\r\n";
  head += "Content-Length: ";
  // A 64-bit size has at most 20 digits, so to_chars cannot run out of room. It writes no
  // terminator, hence the append up to written.ptr.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, bodyBytes);
  head.append(digits, written.ptr);
  head += "\r\n\r\n";
}

}  // namespace vorn::uihost
