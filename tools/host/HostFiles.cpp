#include "HostFiles.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "HostError.h"

namespace vst3host
{
namespace fs = std::filesystem;

namespace
{
fs::path pathOf(const std::string& utf8) { return fs::u8path(utf8); }

std::string utf8Of(const fs::path& path)
{
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }
} // namespace

std::string systemReason()
{
  std::string reason = std::strerror(errno);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

ReplacingFile::ReplacingFile(std::string target, std::string what)
: mTarget(std::move(target))
, mWhat(std::move(what))
{
  static std::atomic<unsigned> counter{0};
  const fs::path targetPath = pathOf(mTarget);
  const std::string name = utf8Of(targetPath.filename());
  // Hidden, beside the target (a rename within one folder stays on one file system), unique per process.
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string temporary = "." + name + ".tmp-" + std::to_string(platform::processId()) + "-" +
                                  std::to_string(counter.fetch_add(1));
    const fs::path candidate = targetPath.parent_path() / pathOf(temporary);
    if (platform::createNew(utf8Of(candidate)))
    {
      mTemporary = utf8Of(candidate);
      return;
    }
    if (errno != EEXIST)
      break;
  }
  throw Error("cannot write " + mWhat + " " + inQuotes(mTarget) + ": " + systemReason());
}

ReplacingFile::~ReplacingFile()
{
  if (!mCommitted && !mTemporary.empty())
  {
    std::error_code ec;
    fs::remove(pathOf(mTemporary), ec);
  }
}

void ReplacingFile::commit()
{
  if (!platform::replace(mTemporary, mTarget))
    throw Error("cannot write " + mWhat + " " + inQuotes(mTarget) + ": " + systemReason());
  mCommitted = true;
}

bool sameFile(const std::string& a, const std::string& b)
{
  std::error_code ec;
  const bool same = fs::equivalent(pathOf(a), pathOf(b), ec);
  return !ec && same;
}

bool existsAsNonRegular(const std::string& path)
{
  std::error_code ec;
  const fs::file_status status = fs::status(pathOf(path), ec);
  return !ec && fs::exists(status) && !fs::is_regular_file(status);
}

std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what)
{
  const auto fail = [&] { return Error("cannot read " + what + " " + inQuotes(path) + ": " + systemReason()); };
  errno = 0;
  std::FILE* file = platform::openFile(path, "rb");
  if (!file)
    throw fail();
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;)
  {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk)
      break;
  }
  // A folder opens on some systems and fails at the first read.
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed)
  {
    errno = error;
    throw fail();
  }
  return bytes;
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& what,
                    const std::string& name)
{
  const auto fail = [&] { return Error("cannot write " + what + " " + inQuotes(name) + ": " + systemReason()); };
  errno = 0;
  std::FILE* file = platform::openFile(path, "wb");
  if (!file)
    throw fail();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written)
    errno = error;
  if (!written || !closed)
    throw fail();
}

} // namespace vst3host
