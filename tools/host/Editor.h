#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Automation.h"
#include "PluginInstance.h"

namespace vst3host
{
/** What the editor command shows and for how long. */
struct EditorOptions
{
  /** The screen's scale factor handed to the view (2 on a display of double density). */
  double scale = 1.0;
  /** Values that hold from the first block on, shown by the controls and heard by the processor. */
  std::vector<AutomationPoint> settings;
  /** Take a picture once the signal has gone through and the needles have settled, then close; otherwise stay
   *  open (the signal repeating in real time) until the window is closed or stopRequested() holds. */
  bool screenshot = false;
  std::function<bool()> stopRequested;
};

/** Pixels as rows of 8-bit red, green and blue. */
struct Picture
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

/** The short signal the editor command plays through the plug-in, one block at a time: loud enough for
 *  settings that compress to show reduction on the needles. The same blocks in the same order on every run, so
 *  the needles come to rest at the same frames. */
class EditorSignal
{
public:
  static constexpr double kSampleRate = 48000.0;
  static constexpr int kBlock = 512;
  /** One second: enough for the slowest needle to settle. */
  static constexpr int kBlocks = 94;

  /** Sets the plug-in up for real-time blocks and hands it the settings. Throws Error. */
  EditorSignal(PluginInstance& plugin, const std::vector<AutomationPoint>& settings);
  ~EditorSignal();
  /** The next block; after kBlocks the signal starts over. Throws Error when the plug-in refuses it. */
  void processBlock();
  int blocksDone() const { return mBlocks; }

private:
  PluginInstance& mPlugin;
  std::vector<AutomationPoint> mSettings;
  std::vector<std::vector<double>> mIn, mOut;
  ParameterChanges* mChanges = nullptr;
  int mBlocks = 0;
};

/** The plug-in's editor view (IPlugView, "X11EmbedWindowID") in an X11 window of the host's own, on the host's
 *  run loop. Returns what the window showed when options.screenshot is set. Throws Error (no display, no view). */
Picture showEditor(PluginInstance& plugin, const EditorOptions& options);

/** The plug-in compiled into tarvelo-host, made through its own factory as a module's would be. */
std::unique_ptr<PluginInstance> createBuiltInPlugin();
/** The class of the built-in plug-in. */
ClassInfo builtInClass();
/** The built-in plug-in's editor drawn by the drawing layer alone, without a window or a display, after the same
 *  signal as showEditor plays. `plugin` must come from createBuiltInPlugin. Throws Error. */
Picture drawEditorOffscreen(PluginInstance& plugin, const EditorOptions& options);

/** A PNG of `picture`, as bytes. */
std::vector<uint8_t> encodePng(const Picture& picture);

} // namespace vst3host
