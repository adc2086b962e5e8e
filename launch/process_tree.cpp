/*
 * Gathers facts about processes by listing the numeric entries of /proc and reading the files
 * below them. Nothing is kept between calls, and processes may come and go between two reads, so
 * one that has vanished gives empty text or an empty set, not an error. Sockets are matched to
 * processes by the inode number in the link text of their descriptors.
 */
#include "launch/process_tree.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace vorn {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every numeric entry of /proc: the processes visible now.
std::vector<pid_t> visibleProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // The whole name must be a number: "self" stops strtol at its first character, and a name such
    // as "12x" would stop it before the end.
    if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return pids;
}

// The inode of "socket:[N]", the link text of a descriptor that is a socket.
std::optional<ino_t> socketInodeOfLink(const std::string& link) {
  static constexpr std::string_view kPrefix = "socket:[";
  // "socket:[]" has 9 characters, one more than the prefix, so this length test asks for at least
  // one character between the brackets.
  if (link.size() <= kPrefix.size() + 1 || link.compare(0, kPrefix.size(), kPrefix) != 0 || link.back() != ']') {
    return std::nullopt;
  }
  char* end = nullptr;
  const unsigned long long inode = std::strtoull(link.c_str() + kPrefix.size(), &end, 10);
  // The digits must run right up to the closing bracket, which refuses "socket:[12x]".
  if (end != link.c_str() + link.size() - 1) return std::nullopt;
  return static_cast<ino_t>(inode);
}

}  // namespace

std::optional<pid_t> parentInStatLine(const std::string& line) {
  // "pid (name) state ppid ...": the name ends at the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "7 (a) b) S 1" the rest is " S 1", which gives state S and parent 1.
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  long parent = -1;
  if (!(rest >> state >> parent) || parent < 0) return std::nullopt;
  return static_cast<pid_t>(parent);
}

std::vector<pid_t> processAndDescendants(pid_t root) {
  std::multimap<pid_t, pid_t> childrenOf;
  for (pid_t pid : visibleProcesses()) {
    if (auto parent = parentInStatLine(readWhole("/proc/" + std::to_string(pid) + "/stat"))) {
      childrenOf.emplace(*parent, pid);
    }
  }
  std::vector<pid_t> tree{root};
  // The list is its own queue: children are appended behind the entry being looked at and get
  // their turn later. It is walked by index because push_back may move the elements. The root
  // stays first even when /proc no longer shows it.
  for (std::size_t next = 0; next < tree.size(); ++next) {
    auto [first, last] = childrenOf.equal_range(tree[next]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

std::set<ino_t> socketInodesOf(pid_t pid) {
  std::set<ino_t> inodes;
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(directory.c_str());
  if (fds == nullptr) return inodes;
  while (const dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    char target[64] = {};
    const std::string path = directory + "/" + entry->d_name;
    // readlink writes no terminating NUL, so the length comes from n. 63 bytes are ample for a
    // socket link, which takes at most 29 with a 20-digit inode.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    if (auto inode = socketInodeOfLink(std::string(target, static_cast<std::size_t>(n)))) inodes.insert(*inode);
  }
  closedir(fds);
  return inodes;
}

std::optional<pid_t> processHoldingSocket(ino_t inode) {
  for (pid_t pid : visibleProcesses()) {
    if (socketInodesOf(pid).count(inode) > 0) return pid;
  }
  return std::nullopt;
}

std::string processName(pid_t pid) {
  std::string name = readWhole("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace vorn
