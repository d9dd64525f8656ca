/*
 * Plays a fixed noise signal through the plug-in, block by block, so its meters show the same
 * values on every run; it also encodes a picture as PNG. The constructor sets the controller,
 * prepares the plug-in and builds all of the input at once. processBlock then plays the next
 * block, and the destructor stops the plug-in.
 */
#include <algorithm>
#include <cstdint>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "Editor.h"
#include "HostError.h"

namespace vst3host
{
EditorSignal::EditorSignal(PluginInstance& plugin, const std::vector<AutomationPoint>& settings)
: mPlugin(plugin)
, mSettings(settings)
{
  ProcessConfig config;
  config.sampleRate = kSampleRate;
  config.maxBlock = kBlock;
  config.mainChannels = 2;
  config.offline = false;
  // The controller shows what the processor hears.
  if (vst::IEditController* controller = plugin.controller())
  {
    for (const AutomationPoint& point : settings)
      controller->setParamNormalized(point.id, point.normalized);
  }
  plugin.prepare(config);

  // Noise of a fixed seed at half of full scale, the same on every run.
  const size_t length = static_cast<size_t>(kBlock) * kBlocks;
  mIn.assign(2, std::vector<double>(length));
  uint32_t state = 0x2545F491u;
  for (size_t i = 0; i < length; ++i)
  {
    for (auto& channel : mIn)
    {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits of the state, divided by 2^23, lie in [0, 2); minus 1 and halved, they lie
      // in [-0.5, 0.5): a shifted state of 2^23 gives 0.0, and one of 0 gives -0.5. The state
      // steps once per channel and sample, so the two channels differ.
      channel[i] = 0.5 * (static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0);
    }
  }
  mOut.assign(static_cast<size_t>(plugin.outputChannels()), std::vector<double>(static_cast<size_t>(kBlock)));
  mChanges = new ParameterChanges(static_cast<int>(plugin.parameters().size()) + 1, 2);
}

EditorSignal::~EditorSignal()
{
  mChanges->release();
  mPlugin.stop();
}

void EditorSignal::processBlock()
{
  // Wraps to the start after kBlocks blocks, so a caller may play the noise over and over.
  const size_t start = static_cast<size_t>(mBlocks % kBlocks) * kBlock;
  const double* in[2] = {mIn[0].data() + start, mIn[1].data() + start};
  std::vector<double*> out;
  for (auto& channel : mOut)
    out.push_back(channel.data());
  mChanges->clear();
  // The settings reach the processor as changes at offset 0 of the first block only; later blocks
  // send none, since the clear above empties the list.
  if (mBlocks == 0)
  {
    for (const AutomationPoint& point : mSettings)
      mChanges->add(point.id, 0, point.normalized);
  }
  const Steinberg::tresult result = mPlugin.process(in, nullptr, out.data(), kBlock, mChanges);
  if (result != Steinberg::kResultOk)
    throw Error("the plug-in refused to process a block (result " + std::to_string(result) + ")");
  ++mBlocks;
}

std::vector<uint8_t> encodePng(const Picture& picture)
{
  std::vector<uint8_t> bytes;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // stb hands append the file piece by piece, and the pieces are gathered in order; a result of 0
  // means it could not encode.
  if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3))
    throw Error("cannot encode a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height));
  return bytes;
}

} // namespace vst3host
