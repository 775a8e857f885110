#include "app/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <glib.h>

namespace mirl {

void harden_process() {
  ::umask(077);
  // A write past RLIMIT_FSIZE then fails with EFBIG: the command answers its
  // code and removes its temporary file instead of the process dying.
  std::signal(SIGXFSZ, SIG_IGN);
#ifndef MIRL_TEST_BUILD
  // Either variable opens an inspector on a local port through which any
  // local user could run script in the page. The test build keeps them:
  // WebDriver drives it through one.
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
}

ProfileFolders profile_folders(const std::string& identifier) {
  return {std::string(g_get_user_data_dir()) + "/" + identifier, std::string(g_get_user_cache_dir()) + "/" + identifier,
          std::string(g_get_user_config_dir()) + "/" + identifier};
}

Outcome<> make_private_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return Outcome<>::fail("cannot create " + folder);
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0) return Outcome<>::fail(folder + " is not a folder");
  if (st.st_uid != geteuid()) return Outcome<>::fail(folder + " belongs to another user");
  if ((st.st_mode & 07777) != 0700 && fchmod(fd.get(), 0700) != 0) return Outcome<>::fail("cannot make " + folder + " private");
  return Outcome<>::done();
}

Outcome<ProfileLock> ProfileLock::take(const std::string& folder, int wait_ms) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Outcome<ProfileLock>::fail(folder + " cannot be opened");
  for (int waited = 0;; waited += 50) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return Outcome<ProfileLock>::ok(ProfileLock(std::move(fd)));
    if (errno != EWOULDBLOCK && errno != EINTR) return Outcome<ProfileLock>::fail(folder + " cannot be locked");
    if (waited >= wait_ms)
      return Outcome<ProfileLock>::fail("MIRL is already open with the works in " + folder +
                                        ": close that window before starting it again.");
    g_usleep(50 * 1000);
  }
}

}  // namespace mirl
