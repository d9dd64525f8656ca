#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "HostFiles.h"

namespace vst3host::platform
{
bool finalTarget(const std::string& path, std::string& target)
{
  // The kernel's own limit on links followed in a row (a loop ends here as it would in open()).
  constexpr int kMaxLinks = 40;
  std::string current = path;
  std::vector<char> link(PATH_MAX + 1);
  for (int hop = 0; hop <= kMaxLinks; ++hop)
  {
    struct stat status;
    // What cannot be examined (a missing file or folder) is where creating the file reports why.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
    {
      target = current;
      return true;
    }
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0)
      return false;
    if (static_cast<size_t>(length) >= link.size())
    {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(link.data(), static_cast<size_t>(length));
    // A relative link leads from the folder that holds the link; the text is kept as it is, so that ".." after a
    // linked folder means what the kernel takes it to mean.
    const size_t slash = current.rfind('/');
    current = (!next.empty() && next.front() == '/') || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
  }
  errno = ELOOP;
  return false;
}

bool mayReplace(const std::string& path)
{
  // The effective user's right to open it for writing; a file that is not there yet may be made.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool createNew(const std::string& path, const std::string& replaced)
{
  // A file that replaces another keeps its permission bits (a private file stays private); a new file gets the
  // permissions an ordinary new file gets (0666 less the umask), not a private temporary file's.
  struct stat existing;
  const bool replacing = ::stat(replaced.c_str(), &existing) == 0;
  const mode_t mode = replacing ? (existing.st_mode & 0777) : 0666;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0)
    return false;
  // The umask can only have taken bits away, so a failure here leaves the file no more open than the old one.
  if (replacing)
    (void)::fchmod(fd, mode);
  ::close(fd);
  return true;
}

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

} // namespace vst3host::platform
