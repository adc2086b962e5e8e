#include "support/standin_host/call_answers.h"

#include <map>

namespace vorn::standin {
namespace {

const std::map<std::string, std::string> kResultClasses = {
    {"core.QCoreApplication_Instance", "core.QCoreApplication"},
    {"widgets.NewQMainWindow", "widgets.QMainWindow"},
    {"widgets.NewQWidget", "widgets.QWidget"},
    {"widgets.NewQVBoxLayout", "widgets.QVBoxLayout"},
    {"widgets.NewQHBoxLayout", "widgets.QHBoxLayout"},
    {"widgets.NewQLabel", "widgets.QLabel"},
    {"widgets.NewQLabel2", "widgets.QLabel"},
    {"widgets.NewQPushButton2", "widgets.QPushButton"},
    {"widgets.NewQDialog", "widgets.QDialog"},
    {"gui.NewQIcon5", "gui.QIcon"},
    {"MenuBar", "widgets.QMenuBar"},
    {"AddMenu2", "widgets.QMenu"},
    {"AddAction", "widgets.QAction"},
    {"Pixmap2", "gui.QPixmap"},
};

}  // namespace

std::string requestKey(const std::string& endpoint, const nlohmann::json& message) {
  if (endpoint != "syncCallIntoLocal") return endpoint;
  if (!message.is_array() || message.empty()) return "?";
  // Tested before the size, because a ReturnMessage such as ["___return","10"] has two elements
  // and would otherwise end as "?".
  if (message[0] == "___return") return "___return";
  if (message.size() < 4) return "?";
  // The second element is a text for a static operation and a handle for a method:
  // ["","","widgets.NewQLabel2",""] gives element 2, ["",4200112,"widgets.QDialog","Exec"] gives
  // element 3.
  const nlohmann::json& name = message[1].is_string() ? message[2] : message[3];
  return name.is_string() ? name.get<std::string>() : "?";
}

std::string resultClassOf(const std::string& key) {
  const auto found = kResultClasses.find(key);
  return found == kResultClasses.end() ? std::string() : found->second;
}

std::string objectReference(const std::string& className, std::uint64_t handle) {
  return nlohmann::json{{"___className", className}, {"___pointer", handle}}.dump();
}

}  // namespace vorn::standin
