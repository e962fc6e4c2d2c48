// The file layer's changes of names stepped into for the length of a scope
// (vlfiles::StepAtRenames): a step that acts right before a rename, as another process could, or
// that refuses it, as a disk could. Steps see each name as the file layer gives it (a name in a
// folder, or a path): Leaf() compares its last part.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "SaveTarget.h"

namespace vltest {

class RenameSteps {
 public:
  using Step = std::function<int(const std::string& from, const std::string& to)>;
  explicit RenameSteps(Step step) { vlfiles::StepAtRenames(std::move(step)); }
  ~RenameSteps() { vlfiles::StepAtRenames(nullptr); }
  RenameSteps(const RenameSteps&) = delete;
  RenameSteps& operator=(const RenameSteps&) = delete;

  // The last part of a name or path.
  static std::string Leaf(const std::string& name) { return name.substr(name.find_last_of('/') + 1); }

  // Refuses with `why` the changes of name onto `leaf` (the first `count` of them, every one when
  // count < 0), as a disk that refuses that rename.
  static Step RefusedOnto(const std::string& leaf, int why = EIO, int count = 1) {
    return [=, left = count](const std::string&, const std::string& to) mutable {
      if (Leaf(to) != leaf || left == 0) return 0;
      if (left > 0) --left;
      return why;
    };
  }

  // Refuses with `why` every change of name from the first one that names `leaf` (from or to) on,
  // as in a folder made read-only (immutable: EPERM) right then.
  static Step RefusedFrom(const std::string& leaf, int why = EPERM) {
    return [=, refusing = false](const std::string& from, const std::string& to) mutable {
      refusing = refusing || Leaf(from) == leaf || Leaf(to) == leaf;
      return refusing ? why : 0;
    };
  }

  // A replacement of the file at `path` that cannot put the old file back: the disk gives it no
  // second name; right at the exchange another program puts a copy of it in its place, so that
  // what comes out is not the file looked at, and from then on every change of name is refused, as
  // in a folder made read-only right then. What came out (the copy, the old file's bytes) stays at
  // the kept name it came out at, which the refusal tells.
  static Step PutBackRefused(const std::string& path, int why = EPERM) {
    const std::string leaf = Leaf(path);
    return [=, planted = false](const std::string& from, const std::string& to) mutable {
      if (planted || (Leaf(from) == leaf && Leaf(to).starts_with(leaf + ".old"))) return why;
      if (Leaf(to) != leaf) return 0;
      planted = true;
      std::filesystem::copy_file(path, path + ".copy");
      std::filesystem::rename(path + ".copy", path);
      return 0;
    };
  }

  // The name an alert's text (UTF-8) says an old file is kept as; empty when it says none.
  static std::string KeptAsTold(const std::string& text) {
    const std::string told = "the old one is kept as \u201c";
    const std::size_t at = text.find(told);
    if (at == std::string::npos) return {};
    const std::size_t from = at + told.size();
    return text.substr(from, text.find("\u201d", from) - from);
  }
};

// A disk that takes no rename flags (vlfiles::DiskWithoutRenameFlags), as some network and
// user-space file systems, for the length of a scope: when `without`.
class WithoutRenameFlags {
 public:
  explicit WithoutRenameFlags(bool without = true) { vlfiles::DiskWithoutRenameFlags(without); }
  ~WithoutRenameFlags() { vlfiles::DiskWithoutRenameFlags(false); }
  WithoutRenameFlags(const WithoutRenameFlags&) = delete;
  WithoutRenameFlags& operator=(const WithoutRenameFlags&) = delete;
};

}  // namespace vltest
