#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "HostFiles.h"

namespace vst3host::platform
{
namespace
{
std::wstring wide(const std::string& utf8) { return std::filesystem::u8path(utf8).make_preferred().wstring(); }
} // namespace

// A name is taken as it is: links here take a privilege to make, and are replaced as files are.
bool finalTarget(const std::string& path, std::string& target)
{
  target = path;
  return true;
}

bool mayReplace(const std::string& path)
{
  // A read-only file (its one permission bit here) would stop only the rename at the end, after all the work.
  constexpr int kWrite = 2;
  return ::_waccess(wide(path).c_str(), kWrite) == 0 || errno == ENOENT;
}

bool createNew(const std::string& path, const std::string&)
{
  const int fd = ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0)
    return false;
  ::_close(fd);
  return true;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
  const std::string narrow = mode;
  return ::_wfopen(wide(path).c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

bool replace(const std::string& from, const std::string& to)
{
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

unsigned long processId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

} // namespace vst3host::platform
