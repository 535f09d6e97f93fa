#include "cli/picture_pruning.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <tuple>

#include "generation/picture_identity.h"
#include "platform/next_free_name.h"

namespace zorella {
namespace {

constexpr std::size_t kHeadBytes = 8192;

struct Candidate {
  std::string name;
  timespec modified{};
  int number = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// The entry `name` of the folder, if it is one of the program's pictures:
// checked through a descriptor that refuses links.
std::optional<Candidate> Examine(int folder, const char* name, int number) {
  struct stat entry;
  if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)) {
    return std::nullopt;
  }
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened;
  std::array<std::uint8_t, kHeadBytes> head;
  std::size_t filled = 0;
  bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == entry.st_dev &&
            opened.st_ino == entry.st_ino;
  while (ok && filled < head.size()) {
    const ssize_t got = ::read(fd, head.data() + filled, head.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (!ok || !IsOwnPictureHead(std::span(head).first(filled))) return std::nullopt;
  return Candidate{name, opened.st_mtim, number, opened.st_dev, opened.st_ino};
}

}  // namespace

std::optional<int> PictureNumber(std::string_view name) {
  constexpr std::string_view kStart = "Phone_";
  if (!name.starts_with(kStart)) return std::nullopt;
  name.remove_prefix(kStart.size());
  if (!name.ends_with(kGifEnding) && !name.ends_with(kPngEnding)) return std::nullopt;
  name.remove_suffix(kGifEnding.size());
  if (name.empty() || name.size() > 10 || name.front() == '0' ||
      name.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const long long number = std::stoll(std::string(name));
  if (number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(number);
}

std::vector<PruneFailure> PruneOldPictures(const std::string& folder,
                                           const std::string& newest_path, int keep) {
  const std::size_t slash = newest_path.rfind('/');
  const std::string newest =
      slash == std::string::npos ? newest_path : newest_path.substr(slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {{folder, errno}};
  DIR* listing = ::fdopendir(::dup(fd));
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    return {{folder, error}};
  }
  std::vector<Candidate> pictures;
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<int> number = PictureNumber(entry->d_name);
    if (!number || entry->d_name == newest) continue;
    if (auto picture = Examine(fd, entry->d_name, *number)) pictures.push_back(std::move(*picture));
  }
  ::closedir(listing);

  std::sort(pictures.begin(), pictures.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.number) >
           std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.number);
  });
  std::vector<PruneFailure> failures;
  for (std::size_t k = static_cast<std::size_t>(keep - 1); k < pictures.size(); ++k) {
    const Candidate& picture = pictures[k];
    struct stat now;
    if (::fstatat(fd, picture.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(now.st_mode) || now.st_dev != picture.device || now.st_ino != picture.inode) {
      continue;  // gone, or no longer the picture that was checked
    }
    if (::unlinkat(fd, picture.name.c_str(), 0) != 0 && errno != ENOENT) {
      failures.push_back({JoinPath(folder, picture.name), errno});
    }
  }
  ::close(fd);
  return failures;
}

}  // namespace zorella
