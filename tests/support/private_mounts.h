#pragma once

// Mounts that only the test process sees, for the cases a permission bit
// cannot show (a full disk, a read-only folder even for root).

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <string>

namespace zorella::test_support {

// Moves the calling thread into a mount namespace of its own, once per
// process, so that mounts made by a test vanish with the process whatever
// happens. False when the system refuses (no CAP_SYS_ADMIN, a sandbox).
inline bool PrivateMounts() {
  static const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ok;
}

// Binds `folder` onto itself read-only (after PrivateMounts()): writing into
// it then fails with EROFS, for root too. 0 on success, else the errno of
// the mount that failed.
inline int BindReadOnly(const std::string& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return errno;
  }
  return 0;
}

// Takes back a mount made on `folder`.
inline void Unmount(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

}  // namespace zorella::test_support
