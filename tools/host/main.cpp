// tarvelo-host: runs a VST3 effect on audio files from the command line, and describes a VST3 module.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "AudioFile.h"
#include "CommandLine.h"
#include "Editor.h"
#include "Automation.h"
#include "HostError.h"
#include "HostFiles.h"
#include "Module.h"
#include "PluginInstance.h"
#include "Render.h"

using namespace vst3host;

namespace
{
// Runs the command line of a tool with three commands: info loads a plug-in and prints its
// factory, classes, buses, latency and parameter table; render streams an audio file through the
// plug-in into a new file; editor shows the plug-in's editor or draws it into a PNG. Each command
// parses its arguments into a struct and checks its files before loadPlugin loads the module.
// Command-line mistakes raise UsageError and return 2, other errors 1. Signals set a flag that
// ends a render at its next block or stops the editor, and outputs are written under temporary
// names and committed only on success.
constexpr const char* kHostName = "tarvelo-host";

// Printed whole for -h, --help or help, and when either appears among a known command's arguments.
const char* const kUsage =
  "usage: tarvelo-host info BUNDLE\n"
  "       tarvelo-host render BUNDLE IN OUT [options]\n"
  "       tarvelo-host editor BUNDLE [--screenshot OUT.png [--offscreen]] [--scale S] [--set \"Name=value\" ...]\n"
  "\n"
  "BUNDLE is a VST3 bundle folder (Name.vst3) or its shared library. IN is read with libsndfile. OUT's\n"
  "extension names its format: .flac is FLAC of 24-bit integers, .aif or .aiff AIFF and .caf CAF of 32-bit\n"
  "floats, any other WAV of 32-bit floats (the Windows build reads and writes WAV only). OUT is as long as\n"
  "IN and in step with it: the latency the plug-in reports is made up for.\n"
  "\n"
  "render options:\n"
  "  --set \"Name=value\"     set a parameter, by its title (or ID), to a real value in its own unit;\n"
  "                         may be given more than once\n"
  "  --automation FILE      parameter changes, one \"time parameter value\" per line (time in seconds)\n"
  "  --sidechain SC         feed SC to the side-chain input\n"
  "  --block N              block size in frames (default 512)\n"
  "  --precision 32|64      sample precision of the host buffers (default 64 where the plug-in can\n"
  "                         process 64-bit samples, else 32)\n"
  "  --load-state F         restore the plug-in's state from F before rendering\n"
  "  --save-state F         save the plug-in's state to F after rendering\n"
  "\n"
  "editor opens the plug-in's editor in a window of its own and plays a short signal through the plug-in,\n"
  "over and over, until the window is closed. editor options:\n"
  "  --set \"Name=value\"     as for render\n"
  "  --scale S              the screen's scale factor for the editor (default 1)\n"
  "  --screenshot OUT.png   play the signal once, save what the window shows and close\n"
  "  --offscreen            with --screenshot: draw the editor without a window or display (the plug-in\n"
  "                         built into tarvelo-host, which BUNDLE must hold too)\n";

// Told apart from Error by runCommand, which adds the pointer to --help and returns 2 instead of
// 1.
class UsageError : public Error
{
public:
  using Error::Error;
};

// An empty string stands for an option not given; takeOptionValue refuses empty values, so one
// cannot be given empty on purpose.
struct RenderArgs
{
  std::string bundle, input, output, sidechain, automation, loadState, saveState;
  std::vector<AutomationLine> settings;
  int block = 512;
  int precision = 0; // 0: the widest the plug-in can process
};

/** A --set value that is not "Name=value" is a wrong command line; the name is resolved once the plug-in is
 *  loaded. */
AutomationLine commandLineSetting(const std::string& text)
{
  // Turns a malformed --set into a usage error, so it returns 2 like any other wrong command line.
  try
  {
    return parseSetting(text);
  }
  catch (const Error& e)
  {
    throw UsageError(e.what());
  }
}

/** Which of the positional arguments `names` of `command` are missing or one too many, in one line. */
void checkPositionals(const std::string& command, const std::vector<std::string>& names,
                      const std::vector<std::string>& given)
{
  // For render with only BUNDLE given this yields "render needs BUNDLE IN OUT: IN and OUT are
  // missing"; with five arguments, "render takes BUNDLE IN OUT, and "a", "b" are 2 too many".
  std::string all;
  for (const std::string& name : names)
    all += (all.empty() ? "" : " ") + name;
  // No arguments at all gets the short form without naming what is missing.
  if (given.empty() && !names.empty())
    throw UsageError(command + " needs " + all);
  if (given.size() < names.size())
  {
    std::string missing;
    for (size_t i = given.size(); i < names.size(); ++i)
      missing += (i == given.size() ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    throw UsageError(command + " needs " + all + ": " + missing + (names.size() - given.size() == 1 ? " is" : " are") +
                     " missing");
  }
  if (given.size() > names.size())
  {
    std::string extra;
    for (size_t i = names.size(); i < given.size(); ++i)
      extra += (i == names.size() ? "\"" : ", \"") + given[i] + "\"";
    const size_t surplus = given.size() - names.size();
    throw UsageError(command + " takes " + all + ", and " + extra +
                     (surplus == 1 ? " is one too many" : " are " + std::to_string(surplus) + " too many"));
  }
}

int parseInt(const std::string& option, const std::string& text)
{
  double value = 0.0;
  // Accepts whole numbers from 1 to 1048576 (1 << 20); 0, negatives and fractions such as 2.5 are
  // refused, and the upper bound keeps the cast to int in range.
  if (!parseNumber(text, value) || value != std::floor(value) || value < 1 || value > 1 << 20)
    throw UsageError(option + " expects a whole number of at least 1, not \"" + text + "\"");
  return static_cast<int>(value);
}

/** The value of an option given as "--name=value" or as "--name value"; arg is left holding the name. An empty
 *  value is refused: an option's empty value stands for the option not given (no side-chain, no state saved, the
 *  interactive editor instead of a picture), which is never what was asked. */
std::string takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& arg)
{
  std::string value;
  // Splits at the first '=': "--set=Gain=3" leaves arg as "--set" and the value "Gain=3". Without
  // '=' the next argument is consumed even if it starts with "--"; at the end of args the value
  // stays empty and is refused.
  if (const size_t eq = arg.find('='); eq != std::string::npos)
  {
    value = arg.substr(eq + 1);
    arg.erase(eq);
  }
  else if (i + 1 < args.size())
    value = args[++i];
  if (value.empty())
    throw UsageError(arg + " needs a value");
  return value;
}

RenderArgs parseRenderArgs(const std::vector<std::string>& args)
{
  RenderArgs r;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i)
  {
    std::string arg = args[i];
    // Only arguments longer than two characters that start with "--" are options, so "-" and "--"
    // alone are positional.
    const bool isOption = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
    if (isOption)
    {
      const std::string value = takeOptionValue(args, i, arg);
      if (arg == "--set")
        r.settings.push_back(commandLineSetting(value));
      else if (arg == "--automation")
        r.automation = value;
      else if (arg == "--sidechain")
        r.sidechain = value;
      else if (arg == "--block")
        r.block = parseInt(arg, value);
      else if (arg == "--precision")
      {
        if (value != "32" && value != "64")
          throw UsageError("--precision is 32 or 64, not \"" + value + "\"");
        r.precision = value == "32" ? 32 : 64;
      }
      else if (arg == "--load-state")
        r.loadState = value;
      else if (arg == "--save-state")
        r.saveState = value;
      else
        throw UsageError("unknown option " + arg);
    }
    else
      positional.push_back(arg);
  }
  // Past this check there are exactly three positionals, so the indexing below is in range.
  checkPositionals("render", {"BUNDLE", "IN", "OUT"}, positional);
  r.bundle = positional[0];
  r.input = positional[1];
  r.output = positional[2];
  return r;
}

/** A bar on stderr for renders long enough to wait for, only when someone watches. */
class ProgressBar
{
public:
  // Shown only when stderr is a terminal and the input lasts at least five seconds, e.g. 220500
  // frames or more at 44100 Hz.
  ProgressBar(int64_t totalFrames, double sampleRate)
  : mShown(::isatty(STDERR_FILENO) && totalFrames >= static_cast<int64_t>(5.0 * sampleRate))
  {
  }
  ~ProgressBar()
  {
    // 60 spaces cover the widest line drawn: "rendering [" (11), 40 marks, "] " and a
    // four-character percentage make 57.
    if (mShown && mLast >= 0)
      std::fprintf(stderr, "\r%*s\r", 60, "");
  }

  void update(int64_t done, int64_t total)
  {
    if (!mShown || total <= 0)
      return;
    // Redraws only when the whole percentage changes, so at most 101 times; 1000 of 3000 frames is
    // 33%, which fills 33 * 40 / 100 = 13 marks.
    const int percent = static_cast<int>(100 * done / total);
    if (percent == mLast)
      return;
    mLast = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\rrendering [%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
    std::fflush(stderr);
  }

private:
  bool mShown;
  int mLast = -1;
};

// Members are destroyed in reverse order, so the instance goes before the module it was created
// from.
struct Loaded
{
  std::shared_ptr<Module> module;
  FactoryDescription description;
  ClassInfo cls;
  std::unique_ptr<PluginInstance> plugin;
};

// Creates one instance of the class findAudioClass picks from the factory's description; a module
// that hands out no factory is an Error.
Loaded loadPlugin(const std::string& bundle)
{
  Loaded loaded;
  loaded.module = Module::load(bundle);
  Ref<Steinberg::IPluginFactory> factory = loaded.module->factory();
  if (!factory)
    throw Error("'" + bundle + "' hands out no plug-in factory");
  loaded.description = describeFactory(factory.get());
  loaded.cls = findAudioClass(loaded.description);
  PluginInstance::Options options;
  options.hostName = kHostName;
  loaded.plugin = PluginInstance::create(loaded.module, factory.get(), loaded.cls, options);
  return loaded;
}

// Names of the set flags joined by commas, e.g. kCanAutomate with kIsBypass gives
// "automate,bypass"; no listed flag gives "-", and bits not listed here are not shown.
std::string flagsText(Steinberg::int32 flags)
{
  std::string text;
  auto add = [&](Steinberg::int32 bit, const char* name) {
    if (flags & bit)
      text += (text.empty() ? "" : ",") + std::string(name);
  };
  add(vst::ParameterInfo::kCanAutomate, "automate");
  add(vst::ParameterInfo::kIsReadOnly, "read-only");
  add(vst::ParameterInfo::kIsWrapAround, "wrap");
  add(vst::ParameterInfo::kIsList, "list");
  add(vst::ParameterInfo::kIsHidden, "hidden");
  add(vst::ParameterInfo::kIsProgramChange, "program");
  add(vst::ParameterInfo::kIsBypass, "bypass");
  return text.empty() ? "-" : text;
}

// "%g" gives at most six significant digits: 44100 prints as "44100", 1000000 as "1e+06".
std::string number(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// E.g. a two-channel main bus named Main that is active by default reads "Main" main, 2 channels,
// active by default.
std::string busText(const BusDescription& bus)
{
  std::string text = "\"" + bus.name + "\" " + (bus.type == vst::kAux ? "aux" : "main") + ", " +
                     std::to_string(bus.channelCount) + (bus.channelCount == 1 ? " channel" : " channels");
  if (bus.defaultActive)
    text += ", active by default";
  return text;
}

// Each column but the last is padded to its widest cell, and rows may have different lengths;
// every line starts with two spaces, cells are one space apart.
void printTable(const std::vector<std::vector<std::string>>& rows)
{
  std::vector<size_t> widths;
  for (const auto& row : rows)
  {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows)
  {
    std::string line = " ";
    for (size_t c = 0; c < row.size(); ++c)
    {
      line += " " + row[c];
      if (c + 1 < row.size())
        line += std::string(widths[c] - row[c].size(), ' ');
    }
    std::cout << line << "\n";
  }
}

// Takes no options at all and exactly one BUNDLE.
int runInfo(const std::vector<std::string>& args)
{
  for (const std::string& arg : args)
  {
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
      throw UsageError("unknown option " + arg);
  }
  checkPositionals("info", {"BUNDLE"}, args);
  Loaded loaded = loadPlugin(args[0]);
  const Steinberg::PFactoryInfo& f = loaded.description.info;
  std::cout << "module   " << loaded.module->libraryPath() << "\n";
  std::cout << "factory  vendor \"" << fieldText(f.vendor, Steinberg::PFactoryInfo::kNameSize) << "\", url \""
            << fieldText(f.url, Steinberg::PFactoryInfo::kURLSize) << "\", e-mail \""
            << fieldText(f.email, Steinberg::PFactoryInfo::kEmailSize) << "\", flags " << f.flags << "\n";
  for (const ClassInfo& c : loaded.description.classes)
  {
    std::cout << "class " << c.index << "  \"" << c.name << "\", category \"" << c.category << "\", id "
              << uidText(c.cid) << ", cardinality " << c.cardinality << "\n";
    if (c.extended)
      std::cout << "         sub-categories \"" << c.subCategories << "\", vendor \"" << c.vendor << "\", version \""
                << c.version << "\", SDK \"" << c.sdkVersion << "\", flags " << c.classFlags << "\n";
  }

  PluginInstance& plugin = *loaded.plugin;
  std::cout << "instance of \"" << loaded.cls.name << "\""
            << (plugin.controllerIsComponent() ? " (component and controller in one object)" : "") << "\n";
  for (vst::BusDirection dir : {vst::kInput, vst::kOutput})
  {
    for (const BusDescription& bus : plugin.buses(dir))
      std::cout << (dir == vst::kInput ? "  input  " : "  output ") << bus.index << "  " << busText(bus) << "\n";
  }
  std::cout << "  latency " << plugin.processor()->getLatencySamples() << " samples, tail "
            << plugin.processor()->getTailSamples() << " samples\n";

  // Parameters come from the edit controller, so without one the listing ends here.
  if (!plugin.controller())
  {
    std::cout << "no edit controller: no parameters\n";
    return 0;
  }
  std::cout << "parameters (" << plugin.parameters().size() << ")\n";
  std::vector<std::vector<std::string>> rows = {{"ID", "Title", "Units", "Range", "Default", "Steps", "Flags", "Display"}};
  for (const ParameterInfo& p : plugin.parameters())
  {
    const auto [lo, hi] = plugin.plainRange(p.id);
    const double def = plugin.controller()->normalizedParamToPlain(p.id, p.defaultNormalized);
    std::string display;
    // A parameter of 1 to 8 steps shows each step's text (2 steps: at 0, 0.5 and 1); others show
    // only the texts at both ends.
    if (p.stepCount >= 1 && p.stepCount <= 8)
    {
      for (int s = 0; s <= p.stepCount; ++s)
        display += (s ? " | " : "") + plugin.displayText(p.id, static_cast<double>(s) / p.stepCount);
    }
    else
      display = plugin.displayText(p.id, 0.0) + " .. " + plugin.displayText(p.id, 1.0);
    rows.push_back({std::to_string(p.id), p.title.empty() ? "\"\"" : p.title, p.units.empty() ? "-" : p.units,
                    number(lo) + " .. " + number(hi), number(def) + " (" + plugin.displayText(p.id, p.defaultNormalized) + ")",
                    p.stepCount == 0 ? "cont." : std::to_string(p.stepCount), flagsText(p.flags), display});
  }
  printTable(rows);
  return 0;
}

/** Ctrl-C or a termination request during a render: the render stops at the next block, and what it wrote so
 *  far is removed like any failed output. */
volatile std::sig_atomic_t gStopRequested = 0;

// Only sets the flag; the render's progress callback and the editor's stopRequested read it.
extern "C" void requestStop(int) { gStopRequested = 1; }

// Until this is called the default handlers apply, so a Ctrl-C before it ends the process at once.
void stopOnRequest()
{
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
#if defined(SIGHUP)
  // The terminal closed: the same as Ctrl-C.
  std::signal(SIGHUP, requestStop);
#endif
#if defined(SIGXFSZ)
  // A file-size limit then fails the write (EFBIG), which says so and removes the partial file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

/** Refuses to write over a file that the render reads: the input would be gone before it was read. */
void checkNotReadAgain(const std::string& written, const std::string& what, const std::vector<std::string>& read)
{
  // Empty names are options not given and are skipped.
  for (const std::string& source : read)
  {
    if (!source.empty() && sameFile(written, source))
      throw Error("the " + what + " '" + written + "' is the file '" + source + "' that is read: choose another name");
  }
  // A name that exists but is not a regular file is refused before any work starts.
  if (existsAsNonRegular(written))
    throw Error("cannot write " + what + " '" + written + "': it is not a regular file");
}

int runRender(const std::vector<std::string>& args)
{
  const RenderArgs r = parseRenderArgs(args);
  const std::vector<std::string> readFiles = {r.input, r.sidechain, r.automation, r.loadState};
  checkNotReadAgain(r.output, "output", readFiles);
  if (!r.saveState.empty())
  {
    checkNotReadAgain(r.saveState, "state file", readFiles);
    // Compared by destination and by text, so the same name is caught even where sameDestination
    // does not tell.
    if (sameDestination(r.saveState, r.output) || r.saveState == r.output)
      throw Error("the state file and the output are both '" + r.output + "'");
  }

  // Every file is opened before the module is loaded, so a mistyped name fails fast.
  AudioFileReader input(r.input);
  std::unique_ptr<AudioFileReader> sidechain;
  if (!r.sidechain.empty())
    sidechain = std::make_unique<AudioFileReader>(r.sidechain);
  std::vector<AutomationLine> automationLines;
  if (!r.automation.empty())
    automationLines = readAutomationFile(r.automation);
  std::vector<uint8_t> state;
  if (!r.loadState.empty())
    state = readFileBytes(r.loadState, "state file", kMaxStateFileBytes);
  // Checked after every file opened, so an empty input is reported only when all names were found.
  if (input.frames() == 0)
    throw Error("'" + r.input + "' holds no audio");
  // A missing side-chain has a null reader and is skipped.
  for (const auto& [name, file] : {std::pair(r.input, &input), std::pair(r.sidechain, sidechain.get())})
  {
    if (file && file->channelCount() > 2)
      throw Error("'" + name + "' has " + std::to_string(file->channelCount()) +
                  " channels: only mono and stereo signals are supported");
  }
  // The rates must match exactly; nothing here converts one to the other.
  if (sidechain && sidechain->sampleRate() != input.sampleRate())
    throw Error("'" + r.sidechain + "' is at " + number(sidechain->sampleRate()) + " Hz, '" + r.input + "' at " +
                number(input.sampleRate()) + " Hz");

  Loaded loaded = loadPlugin(r.bundle);
  PluginInstance& plugin = *loaded.plugin;
  // The state is restored before the --set values are resolved, and those are delivered at the
  // first block, so a --set overrides what the state held.
  if (!r.loadState.empty() && plugin.loadState(state) != Steinberg::kResultOk)
    throw Error("the plug-in refused the state in '" + r.loadState + "'");

  RenderOptions options;
  options.blockSize = r.block;
  options.precision = r.precision;
  // Without --precision, 64 only when the processor answers kResultTrue for 64-bit samples, else
  // 32.
  if (options.precision == 0)
    options.precision = plugin.processor()->canProcessSampleSize(vst::kSample64) == Steinberg::kResultTrue ? 64 : 32;
  for (const AutomationLine& setting : r.settings)
  {
    const ParameterInfo& param = plugin.resolveParameter(setting.name);
    // Each setting becomes a change at frame 0, converted from its plain value to the normalized
    // one the plug-in takes.
    options.initial.push_back({0, param.id, plugin.normalizedFromPlain(param, setting.value)});
  }
  // Automation times in seconds become frames at the input's rate.
  options.automation = resolveAutomation(automationLines, plugin, input.sampleRate(), r.automation);
  ProgressBar bar(input.frames(), input.sampleRate());
  // Throwing from here is what stops the render, so a signal takes effect at the next block
  // boundary.
  options.progress = [&bar](int64_t done, int64_t total) {
    if (gStopRequested)
      throw Error("interrupted: no output written");
    bar.update(done, total);
  };

  stopOnRequest();
  // The output and the state go under temporary names and take their own only when all of it succeeded.
  ReplacingFile output(r.output, "audio file");
  // The writer gets the temporary path to write and the final name, from which the format is
  // chosen.
  AudioFileWriter writer(output.path(), r.output);
  render(plugin, input, sidechain.get(), writer, options);
  writer.finish();
  std::unique_ptr<ReplacingFile> stateFile;
  if (!r.saveState.empty())
  {
    stateFile = std::make_unique<ReplacingFile>(r.saveState, "state file");
    writeFileBytes(stateFile->path(), plugin.saveState(), "state file", r.saveState);
  }
  // A signal that came after the last block still discards the output.
  if (gStopRequested)
    throw Error("interrupted: no output written");
  // Output is committed before the state, both only after every step above succeeded.
  output.commit();
  if (stateFile)
    stateFile->commit();
  // Notes from the writer are printed only after a successful render.
  for (const std::string& note : writer.notes())
    std::cerr << kHostName << ": " << note << "\n";
  return 0;
}
struct EditorArgs
{
  std::string bundle, screenshot;
  std::vector<AutomationLine> settings;
  double scale = 1.0;
  bool offscreen = false;
};

EditorArgs parseEditorArgs(const std::vector<std::string>& args)
{
  EditorArgs e;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i)
  {
    std::string arg = args[i];
    // --offscreen takes no value, so it is matched before the option form that would consume the
    // next argument.
    if (arg == "--offscreen")
    {
      e.offscreen = true;
      continue;
    }
    if (arg.size() <= 2 || arg.compare(0, 2, "--") != 0)
    {
      positional.push_back(arg);
      continue;
    }
    const std::string value = takeOptionValue(args, i, arg);
    if (arg == "--set")
      e.settings.push_back(commandLineSetting(value));
    else if (arg == "--screenshot")
      e.screenshot = value;
    else if (arg == "--scale")
    {
      // The view's own limits on a screen's scale factor, with room for the densest screens.
      if (!parseNumber(value, e.scale) || e.scale < 0.5 || e.scale > 4.0)
        throw UsageError("--scale expects a number from 0.5 to 4, not \"" + value + "\"");
    }
    else
      throw UsageError("unknown option " + arg);
  }
  checkPositionals("editor", {"BUNDLE"}, positional);
  // --offscreen without --screenshot has nothing to draw into.
  if (e.offscreen && e.screenshot.empty())
    throw UsageError("--offscreen draws a picture: give --screenshot OUT.png");
  e.bundle = positional[0];
  return e;
}

int runEditor(const std::vector<std::string>& args)
{
  const EditorArgs e = parseEditorArgs(args);
  // The editor reads no files, so only the picture's name is checked.
  if (!e.screenshot.empty())
    checkNotReadAgain(e.screenshot, "picture", {});

#if defined(_WIN32)
  throw Error("the editor command is not in the Windows build");
#else
  Loaded loaded = loadPlugin(e.bundle);
  std::unique_ptr<PluginInstance> builtIn;
  // The loaded instance is still created first; its class ID is what decides whether the built-in
  // plug-in may stand in for it.
  if (e.offscreen)
  {
    builtIn = createBuiltInPlugin();
    // The bundle names what is drawn: it must be the plug-in that tarvelo-host carries.
    if (std::memcmp(builtInClass().cid, loaded.cls.cid, sizeof(Steinberg::TUID)) != 0)
      throw Error("--offscreen draws only the plug-in built into tarvelo-host, not \"" + loaded.cls.name + "\"");
  }
  // With --offscreen the settings and the drawing go to the built-in instance, not the loaded one.
  PluginInstance& plugin = builtIn ? *builtIn : *loaded.plugin;

  EditorOptions options;
  options.scale = e.scale;
  options.screenshot = !e.screenshot.empty();
  for (const AutomationLine& setting : e.settings)
  {
    const ParameterInfo& param = plugin.resolveParameter(setting.name);
    options.settings.push_back({0, param.id, plugin.normalizedFromPlain(param, setting.value)});
  }
  stopOnRequest();
  options.stopRequested = [] { return gStopRequested != 0; };

  // Either path returns the picture; without --screenshot it is not written.
  const Picture picture = e.offscreen ? drawEditorOffscreen(plugin, options) : showEditor(plugin, options);
  if (!e.screenshot.empty())
  {
    ReplacingFile file(e.screenshot, "picture");
    writeFileBytes(file.path(), encodePng(picture), "picture", e.screenshot);
    file.commit();
  }
  return 0;
#endif
}

/** The command: `args` are the arguments after the program's name, in UTF-8. */
int runCommand(std::vector<std::string> args)
{
  try
  {
    if (args.empty())
      throw UsageError("no command given");
    const std::string command = args[0];
    args.erase(args.begin());
    // Help is found anywhere among a known command's arguments before any parsing, so "render
    // --block x --help" prints the usage rather than an error.
    const bool helpAsked =
      command == "-h" || command == "--help" || command == "help" ||
      ((command == "info" || command == "render" || command == "editor") &&
       std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "-h" || arg == "--help"; }));
    if (helpAsked)
    {
      std::cout << kUsage;
      return 0;
    }
    if (command == "info")
      return runInfo(args);
    if (command == "render")
      return runRender(args);
    if (command == "editor")
      return runEditor(args);
    throw UsageError("unknown command \"" + command + "\"");
  }
  catch (const UsageError& e)
  {
    std::cerr << kHostName << ": " << e.what() << " (see tarvelo-host --help)\n";
    return 2;
  }
  catch (const Error& e)
  {
    std::cerr << kHostName << ": " << e.what() << "\n";
    return 1;
  }
  catch (const std::exception& e)
  {
    std::cerr << kHostName << ": " << e.what() << "\n";
    return 1;
  }
}
} // namespace

#if defined(_WIN32)
// Linked with -municode: a narrow main would get its arguments in the ANSI code page, which cannot name every
// file, and the host takes every name as UTF-8.
int wmain(int argc, wchar_t** argv) { return runCommand(utf8Arguments(argc, argv)); }
#else
// The arguments after the program's name, passed on as given.
int main(int argc, char** argv) { return runCommand(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
