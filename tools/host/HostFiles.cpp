/*
 * Reads and writes whole files and compares names by where they lead, turning failures into
 * one-line Errors that carry the system's reason. ReplacingFile makes a temporary file beside the
 * final target in its constructor. The caller writes it, for example with writeFileBytes, and
 * commit then renames it over the target. The destructor removes it when commit never succeeded.
 */
#include "HostFiles.h"

#include <algorithm>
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
// u8path decodes the name as UTF-8 on every platform, where a plain path would take the native
// narrow encoding.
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
  // Shared by every ReplacingFile in the process, so two files made at once never try one name.
  static std::atomic<unsigned> counter{0};
  const auto fail = [&] { return Error("cannot write " + mWhat + " " + inQuotes(mTarget) + ": " + systemReason()); };
  if (!platform::finalTarget(mTarget, mFinal) || !platform::mayReplace(mFinal))
    throw fail();
  // Hidden, beside the file replaced (a rename within one folder stays on one file system), unique per process,
  // and short, so that it fits wherever the longest name a folder allows fits.
  const fs::path folder = pathOf(mFinal).parent_path();
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string temporary =
      ".tarvelo-" + std::to_string(platform::processId()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    const std::string candidate = utf8Of(folder / pathOf(temporary));
    if (platform::createNew(candidate, mFinal))
    {
      mTemporary = candidate;
      return;
    }
    // Only a name already taken is worth another try; any other failure ends the attempts, and
    // fail reports its errno.
    if (errno != EEXIST)
      break;
  }
  throw fail();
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
  if (!platform::replace(mTemporary, mFinal))
    throw Error("cannot write " + mWhat + " " + inQuotes(mTarget) + ": " + systemReason());
  // Set only after the rename succeeds, so a failed commit still leaves the destructor to remove
  // the temporary file.
  mCommitted = true;
}

bool sameFile(const std::string& a, const std::string& b)
{
  std::error_code ec;
  const bool same = fs::equivalent(pathOf(a), pathOf(b), ec);
  return !ec && same;
}

bool sameDestination(const std::string& a, const std::string& b)
{
  if (sameFile(a, b))
    return true;
  // Names of files not made yet (a link to a missing file among them) meet when they end in one folder.
  std::error_code ec;
  std::string finalA, finalB;
  if (!platform::finalTarget(a, finalA) || !platform::finalTarget(b, finalB))
    return false;
  const fs::path pathA = pathOf(finalA), pathB = pathOf(finalB);
  const auto folder = [](const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); };
  // A bare name has no parent, so it stands for the current folder: "out.wav" and "./out.wav" both
  // end in "." with the file name out.wav, and so they meet.
  const bool sameFolder = fs::equivalent(folder(pathA), folder(pathB), ec) && !ec;
  return sameFolder && pathA.filename() == pathB.filename();
}

bool existsAsNonRegular(const std::string& path)
{
  std::error_code ec;
  const fs::file_status status = fs::status(pathOf(path), ec);
  // status follows links, so a link to a folder counts; a name that cannot be examined counts as
  // not existing.
  return !ec && fs::exists(status) && !fs::is_regular_file(status);
}

std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what, size_t limit)
{
  const auto fail = [&] { return Error("cannot read " + what + " " + inQuotes(path) + ": " + systemReason()); };
  errno = 0;
  std::FILE* file = platform::openFile(path, "rb");
  if (!file)
    throw fail();
  std::vector<uint8_t> bytes;
  constexpr size_t kChunk = 65536;
  // One byte beyond the limit tells a file that is too long from one that just fits.
  while (bytes.size() <= limit)
  {
    const size_t had = bytes.size();
    // With a limit of 1 MiB, sixteen full chunks reach exactly 1048576 bytes, and the loop then
    // asks for one byte more. Getting it marks the file as too long; getting none ends the loop
    // with a file that just fits.
    const size_t wanted = std::min(kChunk, limit + 1 - had);
    bytes.resize(had + wanted);
    const size_t got = std::fread(bytes.data() + had, 1, wanted, file);
    bytes.resize(had + got);
    if (got < wanted)
      break;
  }
  // A folder opens on some systems and fails at the first read.
  const bool failed = std::ferror(file) != 0;
  // errno is kept before fclose, which may change it, so the message gives the read's own reason.
  const int error = errno;
  std::fclose(file);
  if (failed)
  {
    errno = error;
    throw fail();
  }
  if (bytes.size() > limit)
  {
    const std::string most = limit % (size_t{1} << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                             : std::to_string(limit) + " bytes";
    throw Error("cannot read " + what + " " + inQuotes(path) + ": it is longer than " + most);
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
  // When the write succeeded, errno stays as the failed close left it.
  if (!written)
    errno = error;
  if (!written || !closed)
    throw fail();
}

} // namespace vst3host
