// tarvelo-host as people use it: its one-line errors, and renders that match what the loader produces.

#include <algorithm>

#include "HostCliFixture.h"

namespace integration
{
namespace
{
TEST_F(HostCli, ErrorsAreOneClearLineAndAFailingExitAndLeaveEveryFileAsItWas)
{
  write("not-audio.wav", "this is text, not audio\n");
  write("unknown.txt", "0 Output -3\n1.5 Low Inptu 3\n");
  write("short.state", "12345678");
  fs::create_directories(dir / "Broken.vst3/Contents/x86_64-linux");
  write("Broken.vst3/Contents/x86_64-linux/Broken.so", "not a shared library");
  fs::create_directories(dir / "Empty.vst3");
  fs::create_directories(dir / "folder");
  writeAudioFile(file("sc.wav"), signal(48000.0, 24000, 0.9, 77));
  writeAudioFile(file("existing.wav"), signal(48000.0, 100, 0.1, 5));
  fs::create_symlink(input, file("link-to-in.wav"));
  fs::create_hard_link(file("sc.wav"), file("hard-link-to-sc.wav"));
  const std::string bundle = TARVELO_VST3_BUNDLE;
  const std::string out = file("out.wav");
  auto automation = [&](const std::string& name, const std::string& text) {
    write(name, text);
    return file(name);
  };
  // The line numbers count the comment and the blank line.
  auto badLine = [&](const std::string& name, const std::string& line) {
    return automation(name, "# t p v\n\n0.1 Output -3\n" + line + "\n");
  };
  // A file size limit (in 512-byte blocks) makes the write fail part-way, as a full disk would; the signal it
  // raises is ignored so that the write reports the failure.
  const std::string smallDisk = "trap '' XFSZ; ulimit -f 64; ";

  struct Case
  {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
    std::string shell = "";
  };
  const Case cases[] = {
    {"missing input", {"render", bundle, file("missing.wav"), out}, 1, "cannot read audio file '" + file("missing.wav") + "'"},
    {"unreadable input", {"render", bundle, file("not-audio.wav"), out}, 1, "cannot read audio file"},
    {"folder as input", {"render", bundle, file("folder"), out}, 1, "cannot read audio file '" + file("folder") + "': is a directory"},
    {"missing side-chain", {"render", bundle, input, out, "--sidechain", file("sc-missing.wav")}, 1, "sc-missing.wav"},
    {"missing automation", {"render", bundle, input, out, "--automation", file("none.txt")}, 1,
     "cannot read automation file '" + file("none.txt") + "': no such file"},
    {"folder as automation", {"render", bundle, input, out, "--automation", file("folder")}, 1,
     "cannot read automation file '" + file("folder") + "': is a directory"},
    {"missing state", {"render", bundle, input, out, "--load-state", file("none.state")}, 1,
     "cannot read state file '" + file("none.state") + "': no such file"},
    {"folder as state", {"render", bundle, input, out, "--load-state", file("folder")}, 1,
     "cannot read state file '" + file("folder") + "': is a directory"},
    {"output is the input", {"render", bundle, input, input}, 1, "output '" + input + "' is the file '" + input + "' that is read"},
    {"output is a link to the input", {"render", bundle, input, file("link-to-in.wav")}, 1, "is the file '" + input + "'"},
    {"output is the side-chain", {"render", bundle, input, file("hard-link-to-sc.wav"), "--sidechain", file("sc.wav")}, 1,
     "is the file '" + file("sc.wav") + "' that is read"},
    {"output is a folder", {"render", bundle, input, file("folder")}, 1, "it is not a regular file"},
    {"output in a missing folder", {"render", bundle, input, file("nowhere/out.wav")}, 1,
     "cannot write audio file '" + file("nowhere/out.wav") + "': no such file or directory"},
    {"state saved over the input", {"render", bundle, input, out, "--save-state", input}, 1, "is the file"},
    {"state in a missing folder", {"render", bundle, input, out, "--save-state", file("nowhere/s.state")}, 1,
     "cannot write state file '" + file("nowhere/s.state") + "'"},
    {"write fails part-way over an existing output", {"render", bundle, input, file("existing.wav")}, 1,
     "cannot write audio file '" + file("existing.wav") + "'", smallDisk},
    {"unknown parameter", {"render", bundle, input, out, "--set", "Low Inptu=3"}, 1, "unknown parameter \"Low Inptu\""},
    {"unknown in automation", {"render", bundle, input, out, "--automation", file("unknown.txt")}, 1,
     file("unknown.txt") + ":2: unknown parameter \"Low Inptu\""},
    {"time beyond any frame", {"render", bundle, input, out, "--automation", badLine("huge.txt", "2e14 Output -20")}, 1,
     file("huge.txt") + ":4: the time 2e+14 s is beyond the last frame"},
    {"negative time", {"render", bundle, input, out, "--automation", badLine("neg.txt", "-0.5 Output -20")}, 1,
     file("neg.txt") + ":4: the time must be a number of seconds"},
    {"time not a number", {"render", bundle, input, out, "--automation", badLine("nan.txt", "nan Output -20")}, 1,
     file("nan.txt") + ":4: the time must be"},
    {"infinite time", {"render", bundle, input, out, "--automation", badLine("inf.txt", "inf Output -20")}, 1,
     file("inf.txt") + ":4: the time must be"},
    {"value not a number", {"render", bundle, input, out, "--automation", badLine("vnan.txt", "1 Output NaN")}, 1,
     file("vnan.txt") + ":4: the value must be a number"},
    {"infinite value", {"render", bundle, input, out, "--automation", badLine("vinf.txt", "1 Output -inf")}, 1,
     file("vinf.txt") + ":4: the value must be a number"},
    {"value out of range in automation", {"render", bundle, input, out, "--automation", badLine("vbig.txt", "1 Output -80")}, 1,
     file("vbig.txt") + ":4: value -80 is out of range"},
    {"value above the range", {"render", bundle, input, out, "--set", "Low Input=40.5"}, 1,
     "value 40.5 is out of range for \"Low Input\" (0 to 40 dB)"},
    {"value below the range", {"render", bundle, input, out, "--set", "Input=-21"}, 1, "out of range for \"Input\""},
    {"not a number", {"render", bundle, input, out, "--set", "Mix=lots"}, 1, "must be a number"},
    {"infinite setting", {"render", bundle, input, out, "--set", "Mix=inf"}, 1, "must be a number"},
    {"shared title", {"render", bundle, input, out, "--set", "Bypass=0"}, 1, "shared by IDs 29, 65536"},
    {"refused state", {"render", bundle, input, out, "--load-state", file("short.state")}, 1, "refused the state"},
    {"missing bundle", {"info", file("Nowhere.vst3")}, 1, "cannot open"},
    {"bundle without its library", {"info", file("Empty.vst3")}, 1, "not a VST3 bundle"},
    {"bundle that does not load", {"info", file("Broken.vst3")}, 1, "cannot load"},
    {"bad block size", {"render", bundle, input, out, "--block", "0"}, 2, "--block"},
    {"bad precision", {"render", bundle, input, out, "--precision", "16"}, 2, "--precision"},
    {"unknown option", {"render", bundle, input, out, "--speed", "2"}, 2, "unknown option --speed"},
    {"no command", {}, 2, "no command"},
    {"editor without a display", {"editor", bundle}, 1, "cannot open the X display", "env -u DISPLAY "},
    {"editor picture in a missing folder", {"editor", bundle, "--offscreen", "--screenshot", file("nowhere/e.png")}, 1,
     "cannot write picture '" + file("nowhere/e.png") + "': no such file or directory"},
    {"editor picture over a folder", {"editor", bundle, "--offscreen", "--screenshot", file("folder")}, 1,
     "it is not a regular file"},
    {"editor of another module offscreen", {"editor", file("Broken.vst3"), "--offscreen", "--screenshot", file("e.png")}, 1,
     "cannot load"},
    {"offscreen without a picture", {"editor", bundle, "--offscreen"}, 2, "--offscreen draws a picture"},
    {"picture without a name", {"editor", bundle, "--screenshot", ""}, 2, "--screenshot needs a file name", "env -u DISPLAY "},
    {"editor scale out of range", {"editor", bundle, "--scale", "0"}, 2, "--scale expects a number from 0.5 to 4"},
    {"editor setting out of range", {"editor", bundle, "--offscreen", "--screenshot", file("e.png"), "--set", "Mix=101"}, 1,
     "out of range for \"Mix\""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string> before = snapshot(dir);
    const CliResult r = run(c.args, c.shell);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err.rfind("tarvelo-host: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Nothing made, nothing lost: no output, no temporary file, the input and every other file unchanged.
    const std::map<std::string, std::string> after = snapshot(dir);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, contents] : before)
    {
      const auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " is gone";
      EXPECT_TRUE(it->second == contents) << name << " changed";
    }
    for (const auto& [name, contents] : after)
      EXPECT_TRUE(before.count(name)) << name << " was left behind";
  }
}

TEST_F(HostCli, AnOutputThatExistsIsReplacedWhole)
{
  writeAudioFile(file("out.wav"), signal(48000.0, 100, 0.1, 5));
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, file("out.wav"), "--save-state", file("s.state")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readAudioFile(file("out.wav")).frames(), 48000);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav", "s.state", kStderr, kStdout}));
}

TEST_F(HostCli, InfoListsTheClassAndTheParameters)
{
  const CliResult r = run({"info", TARVELO_VST3_BUNDLE});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* text : {"vendor \"Corvantis\"", "\"Tarvelo\", category \"Audio Module Class\"",
                           "F2AEE70D00DE4F4E4372766E54727631", "sub-categories \"Fx|Dynamics\"", "parameters (32)",
                           "High X-Overx", "Oversampling Off | Oversampling On", "\"Sidechain\" aux", "automate,bypass"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

/** The same render through the loader, in this process. */
AudioBuffer renderHere(const AudioBuffer& in, const std::vector<std::pair<std::string, double>>& settings, int block,
                       int precision, const std::vector<std::pair<int64_t, std::pair<std::string, double>>>& changes = {})
{
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  RenderOptions options;
  options.blockSize = block;
  options.precision = precision;
  for (const auto& [name, value] : settings)
  {
    const ParameterInfo& p = plugin->resolveParameter(name);
    options.initial.push_back({0, p.id, plugin->normalizedFromPlain(p, value)});
  }
  for (const auto& [frame, change] : changes)
  {
    const ParameterInfo& p = plugin->resolveParameter(change.first);
    options.automation.push_back({frame, p.id, plugin->normalizedFromPlain(p, change.second)});
  }
  return render(*plugin, in, nullptr, options);
}

void expectSameAsFloatFile(const AudioBuffer& file, const AudioBuffer& here)
{
  ASSERT_EQ(file.channelCount(), here.channelCount());
  ASSERT_EQ(file.frames(), here.frames());
  for (int c = 0; c < file.channelCount(); ++c)
    for (int64_t i = 0; i < file.frames(); ++i)
      ASSERT_EQ(file.channels[c][i], static_cast<double>(static_cast<float>(here.channels[c][i]))) << c << ":" << i;
}

TEST_F(HostCli, RendersWhatTheLoaderRendersAndSavesTheSettingsInTheState)
{
  const AudioBuffer in = readAudioFile(input);
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, file("set.wav"), "--set", "Low Input=18", "--set",
                     "Mid Input = 18", "--set", "Output=-3.5", "--block", "300", "--precision", "32", "--save-state",
                     file("set.state")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << "no progress bar without a terminal: " << r.err;
  const AudioBuffer rendered = readAudioFile(file("set.wav"));
  expectSameAsFloatFile(rendered, renderHere(in, {{"Low Input", 18}, {"Mid Input", 18}, {"Output", -3.5}}, 300, 32));

  std::ifstream state(file("set.state"), std::ios::binary | std::ios::ate);
  EXPECT_EQ(state.tellg(), 264);
  const CliResult again = run({"render", TARVELO_VST3_BUNDLE, input, file("again.wav"), "--load-state", file("set.state"),
                         "--block", "300", "--precision", "32"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(readAudioFile(file("again.wav")).channels, rendered.channels);
}

TEST_F(HostCli, AutomationArrivesInTheBlockThatHoldsItsTime)
{
  const AudioBuffer in = readAudioFile(input);
  // 0.5 s at 48 kHz is frame 24000, inside the block of 512 that starts at 23552.
  write("auto.txt", "# time parameter value\n\n0.5 Output -12\n0.75   Low X-Over   300 \n");
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, file("auto.wav"), "--automation", file("auto.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const AudioBuffer automated = readAudioFile(file("auto.wav"));

  const AudioBuffer plain = renderHere(in, {}, 512, 64);
  const AudioBuffer atBlockStart =
    renderHere(in, {}, 512, 64, {{23552, {"Output", -12.0}}, {35840, {"Low X-Over", 300.0}}});
  for (int c = 0; c < 2; ++c)
  {
    for (int64_t i = 0; i < 23552; ++i)
      ASSERT_EQ(automated.channels[c][i], static_cast<double>(static_cast<float>(plain.channels[c][i]))) << i;
    EXPECT_NE(automated.channels[c][23552], static_cast<double>(static_cast<float>(plain.channels[c][23552])));
  }
  expectSameAsFloatFile(automated, atBlockStart);
}

TEST_F(HostCli, TheSideChainReachesTheDetectors)
{
  writeAudioFile(file("sc.wav"), signal(48000.0, 24000, 0.9, 77));
  const CliResult with = run({"render", TARVELO_VST3_BUNDLE, input, file("with.wav"), "--sidechain", file("sc.wav"), "--set",
                        "Low Sidechain=1", "--set", "Low Input=30"});
  const CliResult without = run({"render", TARVELO_VST3_BUNDLE, input, file("without.wav"), "--set", "Low Sidechain=1",
                           "--set", "Low Input=30"});
  ASSERT_EQ(with.exitCode, 0) << with.err;
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_NE(readAudioFile(file("with.wav")).channels, readAudioFile(file("without.wav")).channels);
}

} // namespace
} // namespace integration
