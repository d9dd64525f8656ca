// The editor of the plug-in built into tarvelo-host, drawn offscreen: the drawing layer renders into its canvas
// with no window and no display, and the run loop's part (the idle tick that hands the meter values to the
// needles, the redraw) is called in turn.

#include "Editor.h"
#include "HostError.h"
#include "IGEditorDelegate.h"
#include "IGraphicsWin.h"
#include "IPlugTimer.h"
#include "TarveloVST3Entry.h"

namespace vst3host
{
namespace
{
Ref<Steinberg::IPluginFactory> builtInFactory()
{
  Ref<Steinberg::IPluginFactory> factory = Ref<Steinberg::IPluginFactory>::adopt(GetPluginFactory());
  if (!factory)
    throw Error("the built-in plug-in hands out no factory");
  return factory;
}
} // namespace

ClassInfo builtInClass() { return findAudioClass(describeFactory(builtInFactory().get())); }

std::unique_ptr<PluginInstance> createBuiltInPlugin()
{
  Ref<Steinberg::IPluginFactory> factory = builtInFactory();
  return PluginInstance::create(nullptr, factory.get(), findAudioClass(describeFactory(factory.get())));
}

Picture drawEditorOffscreen(PluginInstance& plugin, const EditorOptions& options)
{
  auto* delegate = dynamic_cast<iplug::igraphics::IGEditorDelegate*>(plugin.component());
  if (!delegate)
    throw Error("--offscreen draws only the plug-in built into tarvelo-host");

  EditorSignal signal(plugin, options.settings);
  delegate->OpenWindow(nullptr);
  auto* graphics = dynamic_cast<iplug::igraphics::IGraphicsWin*>(delegate->GetUI());
  if (!graphics)
  {
    delegate->CloseWindow();
    throw Error("the plug-in's editor has no drawing layer");
  }
  graphics->SetScreenScale(static_cast<float>(options.scale));
  graphics->OnRedrawTimer();
  while (signal.blocksDone() < EditorSignal::kBlocks)
  {
    signal.processBlock();
    iplug::Timer::TickAll();
    graphics->OnRedrawTimer();
  }
  iplug::Timer::TickAll();
  graphics->OnRedrawTimer();

  const iplug::igraphics::Canvas& canvas = graphics->GetCanvas();
  Picture picture{canvas.Width(), canvas.Height(), {}};
  picture.rgb.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  const unsigned char* px = canvas.Data();
  // The window shows red, green and blue of each pixel as they are; so does the picture.
  for (size_t i = 0, n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height); i < n; ++i, px += 4)
    picture.rgb.insert(picture.rgb.end(), px, px + 3);
  delegate->CloseWindow();
  return picture;
}

} // namespace vst3host
