#pragma once

// tarvelo-host run as a separate program, in a folder of the test's own that goes with the test.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AudioFile.h"
#include "IntegrationFixture.h"
#include "Render.h"

namespace integration
{
namespace fs = std::filesystem;

struct CliResult
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string quote(const std::string& arg)
{
  std::string q = "'";
  for (char c : arg)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

constexpr const char* kStdout = "stdout.txt";
constexpr const char* kStderr = "stderr.txt";

/** Every file under `root` with its permissions and contents (a link as where it leads and what it leads to), but
 *  the run's own logs. */
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
  {
    const std::string name = entry.path().lexically_relative(root).string();
    if (name == kStdout || name == kStderr)
      continue;
    std::error_code ec;
    std::string state;
    if (entry.is_symlink(ec))
      state = "<link to " + fs::read_symlink(entry.path(), ec).string() + "> ";
    const fs::file_status status = fs::status(entry.path(), ec);
    state += std::to_string(static_cast<unsigned>(status.permissions()) & 07777u) + " ";
    state += fs::is_regular_file(status) ? slurp(entry.path())
             : fs::is_directory(status) ? std::string("<folder>")
                                        : std::string("<nothing>");
    files[name] = state;
  }
  return files;
}

class HostCli : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "tarvelo-host-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    input = file("in.wav");
    writeAudioFile(input, signal(48000.0, 48000, 0.8));
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name) const { return (dir / name).string(); }

  static AudioBuffer signal(double rate, size_t frames, double amp, uint32_t seed = 1)
  {
    AudioBuffer audio;
    audio.sampleRate = rate;
    audio.channels = {noise(frames, amp, seed), noise(frames, amp, seed + 1)};
    // Loud and quiet halves, so that a compressor has something to do.
    for (auto& channel : audio.channels)
      for (size_t i = 0; i < frames; ++i)
        channel[i] *= (i / 4800) % 2 ? 1.0 : 0.05;
    return audio;
  }

  /** `shell` goes before the command (limits for the run). */
  CliResult run(const std::vector<std::string>& args, const std::string& shell = "") const
  {
    std::string command = shell + quote(TARVELO_HOST_EXE);
    for (const std::string& arg : args)
      command += " " + quote(arg);
    const fs::path out = dir / kStdout, err = dir / kStderr;
    command += " >" + quote(out.string()) + " 2>" + quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    CliResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

  fs::path dir;
  std::string input;
};

} // namespace integration
