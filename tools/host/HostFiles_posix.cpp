#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "HostFiles.h"

namespace vst3host::platform
{
bool createNew(const std::string& path)
{
  // The permissions an ordinary new file gets (0666 less the umask), not a private temporary file's.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

} // namespace vst3host::platform
