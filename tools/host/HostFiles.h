#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vst3host
{
/** A file written under a temporary name beside `target` and put in its place only by commit(): a write that
 *  fails half-way leaves `target` as it was, and no temporary file behind. A link is followed to the file it leads
 *  to (made there when it is missing): the link stays, the file it names is replaced and keeps its permissions. */
class ReplacingFile
{
public:
  /** Creates the temporary file. `what` names the file in messages ("audio file"). Throws Error, also when the
   *  file that would be replaced may not be written. */
  ReplacingFile(std::string target, std::string what);
  /** Removes the temporary file unless it was committed. */
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  const std::string& path() const { return mTemporary; }
  const std::string& target() const { return mTarget; }
  /** Renames the temporary file over the file the target leads to. Throws Error naming the target. */
  void commit();

private:
  std::string mTarget;
  std::string mWhat;
  std::string mFinal;
  std::string mTemporary;
  bool mCommitted = false;
};

/** True when both names exist and lead to one file, after following links. */
bool sameFile(const std::string& a, const std::string& b);
/** True when files written under both names would end in one place, whether or not it exists yet. */
bool sameDestination(const std::string& a, const std::string& b);
/** True when `path` exists and is something other than a regular file (a folder, a device). */
bool existsAsNonRegular(const std::string& path);

/** The whole of a file of at most `limit` bytes (no more than one byte beyond is read, so an endless device is
 *  refused at once); throws Error "cannot read <what> '<path>': <reason>". */
std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what, size_t limit);
/** Writes `bytes` to `path` (a ReplacingFile's temporary file); throws Error naming `name`, the file meant. */
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& what,
                    const std::string& name);

/** The reason for the last failed system call (errno), as a short text. */
std::string systemReason();

/** The longest state file read: as far as our plug-ins' VST3 glue reads a host's state stream. */
constexpr size_t kMaxStateFileBytes = size_t{1} << 20;

namespace platform
{
/** The file that `path` leads to after following its links (where the last link points, when nothing is there);
 *  false (errno set) for a loop of links. */
bool finalTarget(const std::string& path, std::string& target);
/** False (errno set) when `path` exists and may not be opened for writing. */
bool mayReplace(const std::string& path);
/** Creates `path` exclusively for writing, as an empty file with the permissions of `replaced` when that exists;
 *  false (errno set) when it exists or cannot be made. */
bool createNew(const std::string& path, const std::string& replaced);
/** std::fopen with a UTF-8 name. */
std::FILE* openFile(const std::string& path, const char* mode);
/** Renames `from` over `to`, replacing it; false (errno set) on failure. */
bool replace(const std::string& from, const std::string& to);
/** A number that differs between processes running at once. */
unsigned long processId();
} // namespace platform

} // namespace vst3host
