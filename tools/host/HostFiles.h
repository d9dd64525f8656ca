#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vst3host
{
/** A file written under a temporary name in the folder of `target` and put in its place only by commit(): a
 *  write that fails half-way leaves `target` as it was, and no temporary file behind. */
class ReplacingFile
{
public:
  /** Creates the temporary file. `what` names the file in messages ("audio file"). Throws Error. */
  ReplacingFile(std::string target, std::string what);
  /** Removes the temporary file unless it was committed. */
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  const std::string& path() const { return mTemporary; }
  const std::string& target() const { return mTarget; }
  /** Renames the temporary file over the target. Throws Error naming the target. */
  void commit();

private:
  std::string mTarget;
  std::string mWhat;
  std::string mTemporary;
  bool mCommitted = false;
};

/** True when both names exist and lead to one file, after following links. */
bool sameFile(const std::string& a, const std::string& b);
/** True when `path` exists and is something other than a regular file (a folder, a device). */
bool existsAsNonRegular(const std::string& path);

/** The whole of a file; throws Error "cannot read <what> '<path>': <reason>". */
std::vector<uint8_t> readFileBytes(const std::string& path, const std::string& what);
/** Writes `bytes` to `path` (a ReplacingFile's temporary file); throws Error naming `name`, the file meant. */
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& what,
                    const std::string& name);

/** The reason for the last failed system call (errno), as a short text. */
std::string systemReason();

namespace platform
{
/** Creates `path` exclusively for writing, as an empty file; false (errno set) when it exists or cannot be made. */
bool createNew(const std::string& path);
/** std::fopen with a UTF-8 name. */
std::FILE* openFile(const std::string& path, const char* mode);
/** Renames `from` over `to`, replacing it; false (errno set) on failure. */
bool replace(const std::string& from, const std::string& to);
/** A number that differs between processes running at once. */
unsigned long processId();
} // namespace platform

} // namespace vst3host
