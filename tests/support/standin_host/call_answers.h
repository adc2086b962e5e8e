// What every stand-in host knows of the calls the program makes: the key a
// request is scripted by, the classes its constructors and methods answer,
// and the handles it gives out.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vorn::standin {

/// What a request asks for: its static operation ("widgets.NewQLabel2"), its
/// method ("Exec"), "___return", or, for callback results, the endpoint
/// ("syncCallIntoRemoteResponse"); "?" for a message of no known form.
std::string requestKey(const std::string& endpoint, const nlohmann::json& message);

/// The class of the object that the operation or method `key` answers
/// ("widgets.NewQLabel2" gives "widgets.QLabel", "MenuBar"
/// "widgets.QMenuBar"), or "" when it answers none.
std::string resultClassOf(const std::string& key);

/// {"___className":<className>,"___pointer":<handle>}.
std::string objectReference(const std::string& className, std::uint64_t handle);

/// The handles a stand-in gives out: 4200112, then every 16th after it.
/// Not synchronised; the caller's lock guards it.
class HandleCounter {
 public:
  std::uint64_t take() {
    const std::uint64_t handle = next_;
    next_ += 16;
    return handle;
  }

 private:
  std::uint64_t next_ = 4200112;
};

}  // namespace vorn::standin
