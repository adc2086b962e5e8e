#include "host/routing/object_table.h"

namespace vorn::uihost {

ObjectTable::ObjectTable() { addItemListener(this); }

ObjectTable::~ObjectTable() { removeItemListener(this); }

std::optional<std::uint64_t> ObjectTable::addItem(void* root, const LiveItem& item) {
  if (auto known = handleOfItem_.find(root); known != handleOfItem_.end()) return known->second;
  auto handle = nextHandle();
  if (!handle) return std::nullopt;
  HostObject entry;
  entry.item = root;
  entry.itemFamily = item.family;
  entry.wireClass = item.wireClass;
  entry.madeByProgram = true;  // only items the host made are answered
  entries_.emplace(*handle, std::move(entry));
  handleOfItem_.emplace(root, *handle);
  return handle;
}

void ObjectTable::itemGone(const void* root) {
  auto known = handleOfItem_.find(root);
  if (known == handleOfItem_.end()) return;
  // Emptied now, because the pointer dangles from here on; dropped between
  // calls, because a caller may hold the entry.
  if (auto entry = entries_.find(known->second); entry != entries_.end()) entry->second.item = nullptr;
  released_.push_back(known->second);
  handleOfItem_.erase(known);
}

std::optional<std::uint64_t> ObjectTable::nextHandle() {
  if (lastHandle_ >= kMaxHandle) return std::nullopt;
  return ++lastHandle_;
}

std::optional<std::uint64_t> ObjectTable::add(QObject* object, std::string wireClass) {
  if (auto known = handleOf_.find(object); known != handleOf_.end()) return known->second;
  // An object that is going (a destroyed() signal answers it) keeps the
  // handle it had, and gets no entry: Qt no longer lets it be watched.
  if (auto going = dying_.find(object); going != dying_.end()) return going->second;
  auto handle = nextHandle();
  if (!handle) return std::nullopt;
  HostObject entry;
  entry.object = object;
  entry.wireClass = std::move(wireClass);
  entries_.emplace(*handle, std::move(entry));
  handleOf_.emplace(object, *handle);
  // When Qt deletes the object, forget its address so that a later object at
  // the same address gets a handle of its own, and its entry once no call
  // holds it.
  QObject::connect(object, &QObject::destroyed, object, [this, object] { forgetDying(object); },
                   Qt::DirectConnection);
  return handle;
}

void ObjectTable::forgetDying(QObject* object) {
  // Qt signals destroyed() before it takes the object apart, and deletes
  // its children after; a handler of the program's that runs meanwhile (and
  // the calls served while the host waits for it) must find neither the
  // object nor its children, which a QPointer still shows until then.
  std::vector<QObject*> dying{object};
  while (!dying.empty()) {
    QObject* next = dying.back();
    dying.pop_back();
    if (auto known = handleOf_.find(next); known != handleOf_.end()) {
      if (auto entry = entries_.find(known->second); entry != entries_.end()) entry->second.object.clear();
      released_.push_back(known->second);
      dying_.emplace(next, known->second);
      handleOf_.erase(known);
    }
    for (QObject* child : next->children()) dying.push_back(child);
  }
}

void ObjectTable::markMadeByProgram(std::uint64_t handle) {
  if (auto it = entries_.find(handle); it != entries_.end()) it->second.madeByProgram = true;
}

std::optional<std::uint64_t> ObjectTable::handleOf(const QObject* object) const {
  auto known = handleOf_.find(object);
  if (known == handleOf_.end()) return std::nullopt;
  return known->second;
}

std::optional<std::uint64_t> ObjectTable::addValue(QIcon icon) {
  return addValue(std::make_shared<HostValueOf<QIcon>>(std::move(icon)), "gui.QIcon");
}

std::optional<std::uint64_t> ObjectTable::addValue(QPixmap pixmap) {
  return addValue(std::make_shared<HostValueOf<QPixmap>>(std::move(pixmap)), "gui.QPixmap");
}

bool ObjectTable::removeValue(std::uint64_t handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || !it->second.isValue()) return false;
  entries_.erase(it);
  return true;
}

std::optional<std::uint64_t> ObjectTable::addValue(std::shared_ptr<HostValue> value,
                                                   std::string wireClass) {
  auto handle = nextHandle();
  if (!handle) return std::nullopt;
  HostObject entry;
  entry.value = std::move(value);
  entry.wireClass = std::move(wireClass);
  entry.madeByProgram = true;
  entries_.emplace(*handle, std::move(entry));
  return handle;
}

void ObjectTable::forgetReleased() {
  for (const std::uint64_t handle : released_) entries_.erase(handle);
  released_.clear();
}

const HostObject* ObjectTable::find(std::uint64_t handle) const {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace vorn::uihost
