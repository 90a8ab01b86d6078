// What a folder holds, entry by entry: kind, size, modification time and,
// for regular files, every byte. Two states compare equal only when nothing
// was added, removed, written or touched.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace kesto::robustness {

struct EntryState {
  mode_t Kind = 0;  // S_IFREG, S_IFDIR, S_IFIFO, S_IFLNK ...
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::string Content;  // regular files: the bytes; symbolic links: the target

  bool operator==(const EntryState&) const = default;
};

struct FolderState {
  std::int64_t FolderModifiedNs = 0;  // changes when an entry is added or removed
  std::map<std::string, EntryState> Entries;

  bool operator==(const FolderState&) const = default;

  // The folder's state now. Entries are looked at with lstat and only
  // regular files are read, so a FIFO or a device under a file's name is
  // recorded without being opened.
  static FolderState Of(const std::string& folder) {
    FolderState state;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) state.FolderModifiedNs = Ns(st.st_mtim);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return state;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      if (::lstat(path.c_str(), &st) != 0) continue;
      EntryState e;
      e.Kind = st.st_mode & S_IFMT;
      e.Size = st.st_size;
      e.ModifiedNs = Ns(st.st_mtim);
      if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        e.Content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n > 0) e.Content.assign(target, static_cast<std::size_t>(n));
      }
      state.Entries[name] = e;
    }
    ::closedir(dir);
    return state;
  }

  // The entries that differ from before, for a failure message.
  std::string DifferencesFrom(const FolderState& before) const {
    std::ostringstream out;
    if (FolderModifiedNs != before.FolderModifiedNs) out << "[folder modification time] ";
    for (const auto& [name, entry] : before.Entries) {
      const auto now = Entries.find(name);
      if (now == Entries.end()) {
        out << "[" << name << " removed] ";
      } else if (!(now->second == entry)) {
        out << "[" << name << (now->second.Content != entry.Content ? " content" : "")
            << (now->second.ModifiedNs != entry.ModifiedNs ? " mtime" : "")
            << (now->second.Size != entry.Size ? " size" : "") << " changed] ";
      }
    }
    for (const auto& [name, entry] : Entries) {
      if (before.Entries.count(name) == 0) out << "[" << name << " added] ";
    }
    return out.str();
  }

 private:
  static std::int64_t Ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }
};

}  // namespace kesto::robustness
