// tarvelo-host as people use it: its one-line errors, and renders that match what the loader produces.

#include <sndfile.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <iterator>

#include "HostCliFixture.h"

namespace integration
{
namespace
{
/** `audio` in a format or sample type that tarvelo-host reads but does not write (libsndfile's `format`). */
void writeThroughLibrary(const std::string& path, const AudioBuffer& audio, int format)
{
  // Zeroing SF_INFO leaves every field not set here at zero; the sample rate is truncated to an
  // int. After a failed open, sf_strerror(nullptr) gives the reason for that failure.
  SF_INFO info = {};
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.channels = audio.channelCount();
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // libsndfile takes frames interleaved, for stereo L0 R0 L1 R1 and so on. sf_writef_double counts
  // frames, so a full write returns audio.frames().
  std::vector<double> interleaved;
  for (int64_t i = 0; i < audio.frames(); ++i)
    for (const auto& channel : audio.channels)
      interleaved.push_back(channel[static_cast<size_t>(i)]);
  EXPECT_EQ(sf_writef_double(f, interleaved.data(), audio.frames()), audio.frames());
  EXPECT_EQ(sf_close(f), 0);
}

/** A stereo signal of `left` on the left and `right` on the right. */
AudioBuffer constant(double left, double right, size_t frames)
{
  // Always 48 kHz, the rate of the shared input.
  AudioBuffer audio;
  audio.sampleRate = 48000.0;
  audio.channels = {std::vector<double>(frames, left), std::vector<double>(frames, right)};
  return audio;
}

// Each case runs the program once in the test's folder. The run must fail with the given exit code
// (1 or 2, as the table gives them) and write one line to stderr that starts with the program's
// prefix and holds the message. A snapshot taken before and after, with permissions, link targets
// and contents, must be the same, so a failure leaves no output or temporary file and changes
// nothing.
TEST_F(HostCli, ErrorsAreOneClearLineAndAFailingExitAndLeaveEveryFileAsItWas)
{
  // Text posing as audio, an automation file whose second line misspells a parameter, and a state
  // too short to be accepted.
  write("not-audio.wav", "this is text, not audio\n");
  write("unknown.txt", "0 Output -3\n1.5 Low Inptu 3\n");
  write("short.state", "12345678");
  // One bundle whose library is not a shared object, and one with no Contents at all.
  fs::create_directories(dir / "Broken.vst3/Contents/x86_64-linux");
  write("Broken.vst3/Contents/x86_64-linux/Broken.so", "not a shared library");
  fs::create_directories(dir / "Empty.vst3");
  fs::create_directories(dir / "folder");
  // sc.wav is also the target of a hard link below, so the output check must recognise the same
  // file under another name.
  writeAudioFile(file("sc.wav"), signal(48000.0, 24000, 0.9, 77));
  // A 100-frame file that the part-way write cases must leave exactly as it was.
  writeAudioFile(file("existing.wav"), signal(48000.0, 100, 0.1, 5));
  // A three-channel file, refused both as input and as side-chain.
  writeAudioFile(file("three.wav"), AudioBuffer{48000.0, {noise(300, 0.5, 3), noise(300, 0.5, 4), noise(300, 0.5, 5)}});
  // An Ogg stream whose middle is overwritten: its last page still gives the length, the decoder stops at the
  // damage.
  writeThroughLibrary(file("damaged.ogg"), signal(48000.0, 48000, 0.8), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  {
    // Opened for reading and writing so the file is not truncated. 2000 zero bytes go at its
    // middle, and the block closes the stream before any case reads it.
    std::fstream ogg(file("damaged.ogg"), std::ios::in | std::ios::out | std::ios::binary);
    ogg.seekp(static_cast<std::streamoff>(fs::file_size(file("damaged.ogg")) / 2));
    ogg << std::string(2000, '\0');
  }
  writeAudioFile(file("cut.wav"), signal(48000.0, 4800, 0.5));
  // Cutting 4000 bytes from 4800 stereo frames of two 32-bit samples (8 bytes a frame) loses 500
  // frames, which is why the case expects 4300 of the 4800 frames.
  fs::resize_file(file("cut.wav"), fs::file_size(file("cut.wav")) - 4000);
  // An absolute link to the input and a hard link to the side-chain; the output check must see
  // through both.
  fs::create_symlink(input, file("link-to-in.wav"));
  fs::create_hard_link(file("sc.wav"), file("hard-link-to-sc.wav"));
  const std::string bundle = TARVELO_VST3_BUNDLE;
  const std::string out = file("out.wav");
  // Writes an automation file into the folder and returns its full path.
  auto automation = [&](const std::string& name, const std::string& text) {
    write(name, text);
    return file(name);
  };
  // The line numbers count the comment and the blank line.
  auto badLine = [&](const std::string& name, const std::string& line) {
    // The bad line is the fourth of the file, after a comment, a blank line and a valid change, so
    // every such case expects ":4:".
    return automation(name, "# t p v\n\n0.1 Output -3\n" + line + "\n");
  };
  // A file size limit (in 512-byte blocks) makes the write fail part-way, as a full disk would; the signal it
  // raises is ignored so that the write reports the failure.
  const std::string smallDisk = "trap '' XFSZ; ulimit -f 64; ";
  // Root writes whatever the permission bits say; without the capability that lets it, it meets them as anyone.
  const std::string unprivileged =
    ::geteuid() == 0 ? "setpriv --inh-caps=-dac_override --bounding-set=-dac_override " : "";
  // These three files are made read-only for everyone (0444); the unprivileged prefix makes even
  // root meet these bits.
  writeAudioFile(file("read-only.wav"), signal(48000.0, 100, 0.1, 6));
  write("read-only.state", "a state to keep");
  write("read-only.png", "a picture to keep");
  for (const char* name : {"read-only.wav", "read-only.state", "read-only.png"})
    fs::permissions(file(name), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A relative link to the read-only file, a link to itself, and a link to out.wav, which does not
  // exist yet; the state case must still recognise it as the output.
  fs::create_symlink("read-only.wav", file("to-read-only.wav"));
  fs::create_symlink("loop.wav", file("loop.wav"));
  fs::create_symlink("out.wav", file("to-out.state"));
  // One byte over 1 MiB (1048577 bytes), so it just exceeds the limit on state files.
  write("long.state", std::string((1 << 20) + 1, 's'));
  // One frame a block, oversampled, so that the render is still writing when the signal comes; it is sent once the
  // temporary file is there (the handlers are in place by then).
  auto signalledWhileWriting = [&](const std::string& name) {
    // A background loop watches the folder while the shell with pid $$ lives. The glob .[!.]*
    // matches names beginning with a single dot, and [ -e ] skips the bare pattern when nothing
    // matches. On the first hit it signals $$ and stops. exec then replaces the shell with the
    // host program, so $$ is the host itself.
    return "( while kill -0 $$ 2>/dev/null; do for f in " + quote(dir.string()) + "/.[!.]*; do [ -e \"$f\" ] && kill -" +
           name + " $$ && exit; done; done ) & exec ";
  };
  const std::vector<std::string> slowRender = {"render", bundle, input, out, "--block", "1", "--set", "Oversampling=1"};

  // run puts shell before the command, for limits, signal traps, privileges or environment.
  struct Case
  {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
    std::string shell = "";
  };
  // The cases run in order in one folder and all expect failure, so none may leave anything that a
  // later case would find. The third part-way write case drops the trap, so the file-size signal
  // itself must still end in the one-line error. The "=3" case shows options are checked before
  // any file is opened. "Bypass" is the title of both ID 29 and kHostBypassID, 65536.
  const Case cases[] = {
    {"missing input", {"render", bundle, file("missing.wav"), out}, 1, "cannot read audio file '" + file("missing.wav") + "'"},
    {"unreadable input", {"render", bundle, file("not-audio.wav"), out}, 1, "cannot read audio file"},
    {"folder as input", {"render", bundle, file("folder"), out}, 1, "cannot read audio file '" + file("folder") + "': is a directory"},
    {"input that ends before the frames it declares", {"render", bundle, file("damaged.ogg"), out}, 1,
     "cannot read audio file '" + file("damaged.ogg") + "': the file ends after "},
    {"WAV cut short", {"render", bundle, file("cut.wav"), out}, 1,
     "cannot read audio file '" + file("cut.wav") + "': the file ends after 4300 of the 4800 frames it declares"},
    {"input of three channels", {"render", bundle, file("three.wav"), out}, 1,
     "'" + file("three.wav") + "' has 3 channels: only mono and stereo signals are supported"},
    {"side-chain of three channels", {"render", bundle, input, out, "--sidechain", file("three.wav")}, 1,
     "'" + file("three.wav") + "' has 3 channels"},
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
    {"FLAC write fails part-way", {"render", bundle, input, file("big.flac")}, 1,
     "cannot write audio file '" + file("big.flac") + "'", smallDisk},
    {"write fails part-way where the file-size limit would end the program",
     {"render", bundle, input, file("existing.wav")}, 1, "cannot write audio file '" + file("existing.wav") + "'",
     "ulimit -f 64; "},
    {"hang-up while writing", slowRender, 1, "interrupted: no output written", signalledWhileWriting("HUP")},
    {"interrupt while writing", slowRender, 1, "interrupted: no output written", signalledWhileWriting("INT")},
    {"termination while writing", slowRender, 1, "interrupted: no output written", signalledWhileWriting("TERM")},
    {"read-only output", {"render", bundle, input, file("read-only.wav")}, 1,
     "cannot write audio file '" + file("read-only.wav") + "': permission denied", unprivileged},
    {"link to a read-only output", {"render", bundle, input, file("to-read-only.wav")}, 1,
     "cannot write audio file '" + file("to-read-only.wav") + "': permission denied", unprivileged},
    {"read-only state", {"render", bundle, input, out, "--save-state", file("read-only.state")}, 1,
     "cannot write state file '" + file("read-only.state") + "': permission denied", unprivileged},
    {"output a loop of links", {"render", bundle, input, file("loop.wav")}, 1,
     "cannot write audio file '" + file("loop.wav") + "': too many levels of symbolic links"},
    {"state saved through a link to where the output goes", {"render", bundle, input, out, "--save-state", file("to-out.state")},
     1, "the state file and the output are both"},
    {"endless state", {"render", bundle, input, out, "--load-state", "/dev/zero"}, 1,
     "cannot read state file '/dev/zero': it is longer than 1 MiB"},
    {"state longer than a plug-in reads", {"render", bundle, input, out, "--load-state", file("long.state")}, 1,
     "cannot read state file '" + file("long.state") + "': it is longer than 1 MiB"},
    {"endless automation", {"render", bundle, input, out, "--automation", "/dev/zero"}, 1,
     "cannot read automation file '/dev/zero': it is longer than 16 MiB"},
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
    {"not a number", {"render", bundle, input, out, "--set", "Mix=lots"}, 2, "must be a number"},
    {"infinite setting", {"render", bundle, input, out, "--set", "Mix=inf"}, 2, "must be a number"},
    {"setting without a value", {"render", bundle, input, out, "--set", "Low Input"}, 2,
     "--set expects \"Name=value\", not \"Low Input\""},
    {"setting without a value before a missing input", {"render", bundle, file("missing.wav"), out, "--set", "=3"}, 2,
     "--set expects \"Name=value\", not \"=3\""},
    {"shared title", {"render", bundle, input, out, "--set", "Bypass=0"}, 1, "shared by IDs 29, 65536"},
    {"refused state", {"render", bundle, input, out, "--load-state", file("short.state")}, 1, "refused the state"},
    {"missing bundle", {"info", file("Nowhere.vst3")}, 1, "cannot open"},
    {"bundle without its library", {"info", file("Empty.vst3")}, 1, "not a VST3 bundle"},
    {"bundle that does not load", {"info", file("Broken.vst3")}, 1, "cannot load"},
    {"bad block size", {"render", bundle, input, out, "--block", "0"}, 2, "--block"},
    {"bad precision", {"render", bundle, input, out, "--precision", "16"}, 2, "--precision"},
    {"unknown option", {"render", bundle, input, out, "--speed", "2"}, 2, "unknown option --speed"},
    {"render with one too many", {"render", bundle, input, out, "extra"}, 2,
     "render takes BUNDLE IN OUT, and \"extra\" is one too many"},
    {"render with two too many", {"render", bundle, input, out, "a", "b"}, 2,
     "render takes BUNDLE IN OUT, and \"a\", \"b\" are 2 too many"},
    {"render without OUT", {"render", bundle, input}, 2, "render needs BUNDLE IN OUT: OUT is missing"},
    {"render without IN and OUT", {"render", bundle}, 2, "render needs BUNDLE IN OUT: IN and OUT are missing"},
    {"render alone", {"render"}, 2, "render needs BUNDLE IN OUT"},
    {"info with one too many", {"info", bundle, "extra"}, 2, "info takes BUNDLE, and \"extra\" is one too many"},
    {"info with an option", {"info", bundle, "--verbose"}, 2, "unknown option --verbose"},
    {"info alone", {"info"}, 2, "info needs BUNDLE"},
    {"editor with one too many", {"editor", bundle, "extra"}, 2, "editor takes BUNDLE, and \"extra\" is one too many"},
    {"editor setting without a value", {"editor", bundle, "--set", "Mix"}, 2, "--set expects \"Name=value\""},
    {"32-bit-only plug-in asked for 64 bits", {"render", TARVELO_FLOAT32_ONLY_BUNDLE, input, out, "--precision", "64"}, 1,
     "the plug-in cannot process 64-bit samples"},
    {"no command", {}, 2, "no command"},
    {"editor without a display", {"editor", bundle}, 1, "cannot open the X display", "env -u DISPLAY "},
    {"editor picture in a missing folder", {"editor", bundle, "--offscreen", "--screenshot", file("nowhere/e.png")}, 1,
     "cannot write picture '" + file("nowhere/e.png") + "': no such file or directory"},
    {"editor picture over a folder", {"editor", bundle, "--offscreen", "--screenshot", file("folder")}, 1,
     "it is not a regular file"},
    {"editor picture over a read-only one", {"editor", bundle, "--offscreen", "--screenshot", file("read-only.png")}, 1,
     "cannot write picture '" + file("read-only.png") + "': permission denied", unprivileged},
    {"editor of another module offscreen", {"editor", file("Broken.vst3"), "--offscreen", "--screenshot", file("e.png")}, 1,
     "cannot load"},
    {"offscreen without a picture", {"editor", bundle, "--offscreen"}, 2, "--offscreen draws a picture"},
    {"picture without a name", {"editor", bundle, "--screenshot", ""}, 2, "--screenshot needs a value", "env -u DISPLAY "},
    {"side-chain without a name", {"render", bundle, input, out, "--sidechain="}, 2, "--sidechain needs a value"},
    {"state without a name", {"render", bundle, input, out, "--save-state", ""}, 2, "--save-state needs a value"},
    {"editor scale out of range", {"editor", bundle, "--scale", "0"}, 2, "--scale expects a number from 0.5 to 4"},
    {"editor setting out of range", {"editor", bundle, "--offscreen", "--screenshot", file("e.png"), "--set", "Mix=101"}, 1,
     "out of range for \"Mix\""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Taken again for each case, so each run is judged only by what it changed.
    const std::map<std::string, std::string> before = snapshot(dir);
    const CliResult r = run(c.args, c.shell);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(r.err.rfind("tarvelo-host: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one newline: the message is a single, ended line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("No Error"), std::string::npos) << r.err;
    // Nothing made, nothing lost: no output, no temporary file, the input and every other file unchanged.
    const std::map<std::string, std::string> after = snapshot(dir);
    // Equal sizes plus a look-up each way: nothing removed, changed or added.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, contents] : before)
    {
      const auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " is gone";
      // EXPECT_TRUE on the comparison prints only the name, not contents that can run past a
      // mebibyte, as long.state does.
      EXPECT_TRUE(it->second == contents) << name << " changed";
    }
    for (const auto& [name, contents] : after)
      EXPECT_TRUE(before.count(name)) << name << " was left behind";
  }
}

// Every form of help, including -h after render's three arguments, exits 0 with the usage on
// stdout from its first line and nothing on stderr.
TEST_F(HostCli, HelpOnTheHostAndOnEachCommandPrintsTheUsage)
{
  const std::vector<std::string> cases[] = {{"--help"}, {"-h"}, {"help"}, {"info", "--help"}, {"render", "--help"},
                                            {"render", TARVELO_VST3_BUNDLE, input, "-h"}, {"editor", "--help"}};
  for (const std::vector<std::string>& args : cases)
  {
    SCOPED_TRACE(args.back());
    const CliResult r = run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("usage: tarvelo-host info BUNDLE\n", 0), 0u) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
  // What each OUT format gets, as the writer makes it.
  const std::string usage = run({"--help"}).out;
  // The usage must say which sample type each output extension gets.
  for (const char* text : {".flac is FLAC of 24-bit integers", "AIFF and .caf CAF of 32-bit", "any other WAV of 32-bit"})
    EXPECT_NE(usage.find(text), std::string::npos) << text;
}

// With no --precision given, the run must succeed with a plug-in that cannot take 64-bit samples.
// The expected value is the input narrowed to float, halved in float and widened back, compared
// exactly because the output holds 32-bit floats.
TEST_F(HostCli, AnEffectThatProcesses32BitSamplesOnlyRendersAtTheDefaultPrecision)
{
  const CliResult r = run({"render", TARVELO_FLOAT32_ONLY_BUNDLE, input, file("out.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const AudioBuffer in = readAudioFile(input);
  const AudioBuffer out = readAudioFile(file("out.wav"));
  ASSERT_EQ(out.channelCount(), in.channelCount());
  ASSERT_EQ(out.frames(), in.frames());
  // The module halves what it is given, in 32-bit samples.
  for (int c = 0; c < out.channelCount(); ++c)
    for (int64_t i = 0; i < out.frames(); ++i)
      ASSERT_EQ(out.channels[c][i], static_cast<double>(0.5f * static_cast<float>(in.channels[c][i]))) << c << ":" << i;
}

TEST_F(HostCli, AnOutputThatExistsIsReplacedWhole)
{
  // A 100-frame file stands where the output goes and must become the 48000 frames of the input.
  // The listing must then be exactly these five names in sorted order, so no temporary file stays
  // behind.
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

TEST_F(HostCli, AFileIsWrittenWhereItsLinksLeadAndKeepsThePermissionsOfTheOneItReplaces)
{
  const std::string bundle = TARVELO_VST3_BUNDLE;
  fs::create_directories(dir / "hops");
  writeAudioFile(file("real.wav"), signal(48000.0, 100, 0.1, 5));
  writeAudioFile(file("chained.wav"), signal(48000.0, 100, 0.1, 6));
  writeAudioFile(file("private.wav"), signal(48000.0, 100, 0.1, 7));
  write("private.state", "an older state");
  write("private.png", "an older picture");
  // Each target gets distinct mode bits, so the check can tell whose bits the written file got.
  fs::permissions(file("real.wav"), fs::perms(0640));
  fs::permissions(file("chained.wav"), fs::perms(0604));
  for (const char* name : {"private.wav", "private.state", "private.png"})
    fs::permissions(file(name), fs::perms(0600));
  // Relative targets resolve from the link's own folder: chain.wav leads to hops/hop.wav, which
  // leads through ../chained.wav back to the test folder.
  const std::map<std::string, std::string> links = {{"to-real.wav", file("real.wav")},
                                                    {"chain.wav", "hops/hop.wav"},
                                                    {"hops/hop.wav", "../chained.wav"},
                                                    {"dangling.wav", "made.wav"},
                                                    {"to-private.state", "private.state"},
                                                    {"to-private.png", "private.png"},
                                                    {"to-new.png", "hops/new.png"}};
  for (const auto& [link, target] : links)
    fs::create_symlink(target, dir / link);
  // A file that is made new gets what any new file gets here.
  write("fresh", "");
  // The mode a new empty file gets under the current umask, expected for every file that did not
  // exist before.
  const fs::perms fresh = fs::status(file("fresh")).permissions();
  // The longest name a folder allows.
  const std::string longName = std::string(251, 'n') + ".wav", longState = std::string(249, 's') + ".state";

  enum class Kind { audio, state, picture };
  struct Case
  {
    const char* what;
    std::vector<std::string> args;
    std::string written;
    Kind kind;
    fs::perms mode;
  };
  // written is the path under the folder where the file must land, and mode is the bits it must
  // have. The state cases also write o.wav.
  const Case cases[] = {
    {"output a link to a file", {"render", bundle, input, file("to-real.wav")}, "real.wav", Kind::audio, fs::perms(0640)},
    {"output a chain of relative links", {"render", bundle, input, file("chain.wav")}, "chained.wav", Kind::audio,
     fs::perms(0604)},
    {"output a link to a file not made yet", {"render", bundle, input, file("dangling.wav")}, "made.wav", Kind::audio, fresh},
    {"private output", {"render", bundle, input, file("private.wav")}, "private.wav", Kind::audio, fs::perms(0600)},
    {"output of the longest name", {"render", bundle, input, file(longName)}, longName, Kind::audio, fresh},
    {"state a link to a private file", {"render", bundle, input, file("o.wav"), "--save-state", file("to-private.state")},
     "private.state", Kind::state, fs::perms(0600)},
    {"state of the longest name", {"render", bundle, input, file("o.wav"), "--save-state", file(longState)}, longState,
     Kind::state, fresh},
    {"picture a link to a private file", {"editor", bundle, "--offscreen", "--screenshot", file("to-private.png")},
     "private.png", Kind::picture, fs::perms(0600)},
    {"picture a link into a folder", {"editor", bundle, "--offscreen", "--screenshot", file("to-new.png")}, "hops/new.png",
     Kind::picture, fresh},
  };
  // The cases share the folder in order, so a later case can meet files an earlier one made, such
  // as made.wav or o.wav.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const CliResult r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path written = dir / c.written;
    // symlink_status does not follow a link, so the place written must itself be a regular file.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << c.written;
    EXPECT_EQ(fs::status(written).permissions(), c.mode);
    if (c.kind == Kind::audio)
      EXPECT_EQ(readAudioFile(written.string()).frames(), 48000);
    else if (c.kind == Kind::state)
      EXPECT_EQ(fs::file_size(written), 264u);
    else
      EXPECT_EQ(slurp(written).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // After every case, each link must still be a link with its original target: the program wrote
    // through it rather than replacing it.
    for (const auto& [link, target] : links)
    {
      EXPECT_TRUE(fs::is_symlink(dir / link) && fs::read_symlink(dir / link) == target)
        << link << " is no longer a link to " << target;
    }
    // No name anywhere in the tree may begin with a dot, which would be a leftover hidden file.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path() << " was left behind";
  }
}

TEST_F(HostCli, InfoListsTheClassAndTheParameters)
{
  const CliResult r = run({"info", TARVELO_VST3_BUNDLE});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Substrings of the listing: the vendor, the class and its ID, the sub-categories, a parameter
  // count of 32, and some parameter, bus and flag details.
  for (const char* text : {"vendor \"Corvantis\"", "\"Tarvelo\", category \"Audio Module Class\"",
                           "F2AEE70D00DE4F4E4372766E54727631", "sub-categories \"Fx|Dynamics\"", "parameters (32)",
                           "High X-Overx", "Oversampling Off | Oversampling On", "\"Sidechain\" aux", "automate,bypass"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

/** The same render through the loader, in this process. */
AudioBuffer renderHere(const AudioBuffer& in, const std::vector<std::pair<std::string, double>>& settings, int block,
                       int precision, const std::vector<std::pair<int64_t, std::pair<std::string, double>>>& changes = {})
{
  // A fresh instance for each call, so nothing carries over between renders. Settings become
  // normalized changes at frame 0 and changes become automation at their given frames; the
  // side-chain is null.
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

// The file holds 32-bit floats, so the in-process double result is narrowed to float before an
// exact comparison.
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
  // "Mid Input = 18" has spaces around the = sign, which must still give the same render as Mid
  // Input at 18.
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, file("set.wav"), "--set", "Low Input=18", "--set",
                     "Mid Input = 18", "--set", "Output=-3.5", "--block", "300", "--precision", "32", "--save-state",
                     file("set.state")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << "no progress bar without a terminal: " << r.err;
  const AudioBuffer rendered = readAudioFile(file("set.wav"));
  expectSameAsFloatFile(rendered, renderHere(in, {{"Low Input", 18}, {"Mid Input", 18}, {"Output", -3.5}}, 300, 32));

  std::ifstream state(file("set.state"), std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(state), std::istreambuf_iterator<char>()};
  // The state is 264 bytes. The loop below loads it whole and cut to 260 bytes, and each must
  // reproduce the render exactly.
  EXPECT_EQ(saved.size(), 264u);
  // Saved before the bypass word followed the settings: the same settings, the bypass off.
  write("older.state", saved.substr(0, 260));
  for (const char* name : {"set.state", "older.state"})
  {
    SCOPED_TRACE(name);
    const CliResult again = run({"render", TARVELO_VST3_BUNDLE, input, file("again.wav"), "--load-state", file(name),
                                 "--block", "300", "--precision", "32"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Exact equality: same settings, block and precision, written by the same writer.
    EXPECT_EQ(readAudioFile(file("again.wav")).channels, rendered.channels);
  }
}

TEST_F(HostCli, AutomationArrivesInTheBlockThatHoldsItsTime)
{
  const AudioBuffer in = readAudioFile(input);
  // 0.5 s at 48 kHz is frame 24000, inside the block of 512 that starts at 23552.
  write("auto.txt", "# time parameter value\n\n0.5 Output -12\n0.75   Low X-Over   300 \n");
  // The automation file also has a comment, a blank line, extra spaces around the fields and a
  // two-word parameter name.
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, file("auto.wav"), "--automation", file("auto.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const AudioBuffer automated = readAudioFile(file("auto.wav"));

  // The in-process renders use blocks of 512 at 64 bits, which the program is expected to use when
  // given no --block or --precision.
  const AudioBuffer plain = renderHere(in, {}, 512, 64);
  // 0.75 s is frame 36000, in the block of 512 that starts at 70 × 512 = 35840, so both changes
  // are moved to the start of their blocks.
  const AudioBuffer atBlockStart =
    renderHere(in, {}, 512, 64, {{23552, {"Output", -12.0}}, {35840, {"Low X-Over", 300.0}}});
  for (int c = 0; c < 2; ++c)
  {
    // Up to the first change the output must equal the plain render. At 23552, before frame 24000,
    // it must already differ, which shows the change applies from the start of its block.
    for (int64_t i = 0; i < 23552; ++i)
      ASSERT_EQ(automated.channels[c][i], static_cast<double>(static_cast<float>(plain.channels[c][i]))) << i;
    EXPECT_NE(automated.channels[c][23552], static_cast<double>(static_cast<float>(plain.channels[c][23552])));
  }
  expectSameAsFloatFile(automated, atBlockStart);
}

TEST_F(HostCli, TheSideChainReachesTheDetectors)
{
  // The side-chain file is 24000 frames, half the input's length. Both runs have the same settings
  // and differ only in the side-chain, so their renders must not match.
  writeAudioFile(file("sc.wav"), signal(48000.0, 24000, 0.9, 77));
  const CliResult with = run({"render", TARVELO_VST3_BUNDLE, input, file("with.wav"), "--sidechain", file("sc.wav"), "--set",
                        "Low Sidechain=1", "--set", "Low Input=30"});
  const CliResult without = run({"render", TARVELO_VST3_BUNDLE, input, file("without.wav"), "--set", "Low Sidechain=1",
                           "--set", "Low Input=30"});
  ASSERT_EQ(with.exitCode, 0) << with.err;
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_NE(readAudioFile(file("with.wav")).channels, readAudioFile(file("without.wav")).channels);
}

TEST_F(HostCli, AWavWhoseHeaderGivesNoLengthIsReadToItsEnd)
{
  // As a writer to a pipe leaves it: the largest size in the data chunk.
  std::string bytes = slurp(input);
  // The first occurrence of "data" is taken as the chunk's ID; the four bytes after it are its
  // size, set to 0xFFFFFFFF.
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  bytes.replace(data + 4, 4, "\xff\xff\xff\xff");
  std::ofstream(file("streamed.wav"), std::ios::binary) << bytes;
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, file("streamed.wav"), file("out.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // All 48000 frames must still be read.
  EXPECT_EQ(readAudioFile(file("out.wav")).frames(), 48000);
}

TEST_F(HostCli, SamplesBeyondTheFloatRangeBecomeTheLargestFloatInAndOut)
{
  // The input level at its lowest and the output at its highest with the bands passed through give back what
  // came in for the first 0.1 s, beyond the float range at 64 bits.
  const std::vector<std::string> settings = {"--set", "Input=-20", "--set", "Output=20", "--set", "Low Bypass=0",
                                             "--set", "Mid Bypass=0", "--set", "High Bypass=0"};
  // FLT_MAX fits the float file exactly, while 1e300 needs a 64-bit WAV written through
  // libsndfile. Each is rendered at 64 and at 32 bits, and every output sample must be exactly
  // ±FLT_MAX, with nothing on stderr.
  writeAudioFile(file("max.wav"), constant(FLT_MAX, -FLT_MAX, 4800));
  writeThroughLibrary(file("huge.wav"), constant(1e300, -1e300, 4800), SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
  for (const char* name : {"max.wav", "huge.wav"})
  {
    for (const char* precision : {"64", "32"})
    {
      SCOPED_TRACE(std::string(name) + " at " + precision + " bits");
      std::vector<std::string> args = {"render", TARVELO_VST3_BUNDLE, file(name), file("out.wav"), "--precision", precision};
      args.insert(args.end(), settings.begin(), settings.end());
      const CliResult r = run(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(r.err.empty()) << r.err;
      const AudioBuffer out = readAudioFile(file("out.wav"));
      ASSERT_EQ(out.frames(), 4800);
      EXPECT_EQ(std::count(out.channels[0].begin(), out.channels[0].end(), double(FLT_MAX)), 4800);
      EXPECT_EQ(std::count(out.channels[1].begin(), out.channels[1].end(), -double(FLT_MAX)), 4800);
    }
  }
}

TEST_F(HostCli, AnIntegerOutputClipsAtFullScaleAndSaysHowManySamples)
{
  const std::string flac = file("out.flac");
  // Output=12 drives samples beyond ±1 into a FLAC file of 24-bit integers.
  const CliResult r = run({"render", TARVELO_VST3_BUNDLE, input, flac, "--set", "Output=12"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same render in process gives the count of samples beyond full scale that the note must
  // report.
  const AudioBuffer here = renderHere(readAudioFile(input), {{"Output", 12.0}}, 512, 64);
  int64_t beyond = 0;
  for (const auto& channel : here.channels)
    beyond += std::count_if(channel.begin(), channel.end(), [](double x) { return std::fabs(x) > 1.0; });
  ASSERT_GT(beyond, 0);
  // The whole of stderr must be this one line.
  EXPECT_EQ(r.err, "tarvelo-host: " + std::to_string(beyond) + " samples beyond full scale were clipped in '" +
                     flac + "'\n");
  const AudioBuffer written = readAudioFile(flac);
  ASSERT_EQ(written.frames(), here.frames());
  // Each written sample must lie within one 24-bit step (1/8388608 = 2^-23) of the in-process
  // value clamped to ±1.
  for (int c = 0; c < 2; ++c)
    for (int64_t i = 0; i < here.frames(); ++i)
      ASSERT_NEAR(written.channels[c][i], std::clamp(here.channels[c][i], -1.0, 1.0), 1.0 / 8388608) << c << ":" << i;

  // A float file keeps them, without a word.
  const CliResult wav = run({"render", TARVELO_VST3_BUNDLE, input, file("out.wav"), "--set", "Output=12"});
  // The float WAV keeps the samples beyond ±1, so it adds no note.
  ASSERT_EQ(wav.exitCode, 0) << wav.err;
  EXPECT_TRUE(wav.err.empty()) << wav.err;
}

TEST_F(HostCli, TheWriterKeepsWhatEachSampleTypeCanHold)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One sample of each kind the writer must handle: NaN, beyond full scale in either direction, in
  // range, beyond the float range, infinite, and negative zero.
  const std::vector<double> samples = {nan, 2.0, -3.0, 0.5, 1e300, -inf, -0.0};
  struct Case
  {
    const char* name;
    std::vector<double> expected;
    std::vector<std::string> notes;
  };
  // The float WAV changes only 1e300, into FLT_MAX. The FLAC clamps 2.0, -3.0, 1e300 and -inf to
  // ±1 (four samples), turns the NaN into silence and -0.0 into +0, which gives two notes.
  const Case cases[] = {
    {"float.wav", {nan, 2.0, -3.0, 0.5, FLT_MAX, -inf, -0.0}, {}},
    {"integer.flac", {0.0, 1.0, -1.0, 0.5, 1.0, -1.0, 0.0},
     {"4 samples beyond full scale were clipped in '" + file("integer.flac") + "'",
      "1 sample that was not a number became silence in '" + file("integer.flac") + "'"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // begin sets one channel at 48 kHz; write takes an array of channel pointers and a frame
    // count, here 7.
    AudioFileWriter writer(file(c.name), file(c.name));
    writer.begin(1, 48000.0);
    const double* channel = samples.data();
    writer.write(&channel, static_cast<int64_t>(samples.size()));
    writer.finish();
    EXPECT_EQ(writer.notes(), c.notes);
    const AudioBuffer back = readAudioFile(file(c.name));
    ASSERT_EQ(back.frames(), static_cast<int64_t>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
    {
      const double got = back.channels[0][i];
      // NaN never equals itself, so it is checked with isnan; infinities are compared exactly, and
      // the rest within one 24-bit step.
      if (std::isnan(c.expected[i]))
        EXPECT_TRUE(std::isnan(got)) << i;
      else if (std::isinf(c.expected[i]))
        EXPECT_EQ(got, c.expected[i]) << i;
      else
      {
        EXPECT_NEAR(got, c.expected[i], 1.0 / 8388608) << i;
        // EXPECT_NEAR cannot tell -0.0 from +0.0 but signbit can, so the float file must keep the
        // negative zero and the FLAC file must give a positive one.
        EXPECT_EQ(std::signbit(got), std::signbit(c.expected[i])) << i;
      }
    }
  }
}

} // namespace
} // namespace integration
