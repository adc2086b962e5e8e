// The status line and header of the server's "200 OK" answers, written as
// text in one piece: what Beast's serializer writes for the same response
// (status line, Content-Type, the Connection field that the version and
// keep-alive call for, Content-Length), without building a message object
// and its field list for every answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::uihost {

/// "HTTP/1.x 200 OK" and the header, up to and with the empty line that
/// ends it. `version` as Beast counts it (11 for HTTP/1.1); `keepAlive` whether
/// the connection stays open after this answer.
std::string okAnswerHead(unsigned version, bool keepAlive, std::string_view contentType, std::size_t bodyBytes);
/// The same, written over `head`, whose memory is reused: a connection keeps
/// one for all its answers.
void writeOkAnswerHead(std::string& head, unsigned version, bool keepAlive, std::string_view contentType,
                       std::size_t bodyBytes);

}  // namespace vorn::uihost
