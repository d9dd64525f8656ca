#include "Render.h"

#include <algorithm>

#include "HostError.h"

namespace vst3host
{
int64_t BufferSource::read(double* const* channels, int64_t frames)
{
  const int64_t n = std::clamp<int64_t>(mAudio.frames() - mPosition, 0, frames);
  for (int c = 0; c < channelCount(); ++c)
    std::copy_n(mAudio.channels[static_cast<size_t>(c)].data() + mPosition, n, channels[c]);
  mPosition += n;
  return n;
}

void BufferSink::begin(int channels, double sampleRate)
{
  audio.sampleRate = sampleRate;
  audio.channels.assign(static_cast<size_t>(channels), {});
}

void BufferSink::write(const double* const* channels, int64_t frames)
{
  for (size_t c = 0; c < audio.channels.size(); ++c)
    audio.channels[c].insert(audio.channels[c].end(), channels[c], channels[c] + frames);
}

void render(PluginInstance& plugin, AudioSource& input, AudioSource* sidechain, AudioSink& output,
            const RenderOptions& options)
{
  if (options.blockSize <= 0)
    throw Error("the block size must be at least 1");
  if (input.channelCount() == 0)
    throw Error("the input has no channels");
  if (sidechain && sidechain->sampleRate() != input.sampleRate())
    throw Error("the side-chain's sample rate differs from the input's");

  ProcessConfig config;
  config.sampleRate = input.sampleRate();
  config.maxBlock = options.blockSize;
  config.precision = options.precision;
  config.mainChannels = input.channelCount();
  config.sideChannels = sidechain ? sidechain->channelCount() : 0;
  config.offline = true;

  vst::IEditController* controller = plugin.controller();
  // The controller shows what the processor hears: hosts mirror every change they send.
  for (const AutomationPoint& point : options.initial)
  {
    if (controller)
      controller->setParamNormalized(point.id, point.normalized);
  }
  plugin.prepare(config);

  const int64_t total = input.frames();
  const size_t block = static_cast<size_t>(options.blockSize);
  auto planar = [block](int channels) {
    return std::vector<std::vector<double>>(static_cast<size_t>(channels), std::vector<double>(block, 0.0));
  };
  auto pointers = [](std::vector<std::vector<double>>& channels) {
    std::vector<double*> p;
    for (auto& channel : channels)
      p.push_back(channel.data());
    return p;
  };
  std::vector<std::vector<double>> mainBlock = planar(config.mainChannels);
  std::vector<std::vector<double>> sideBlock = planar(config.sideChannels);
  std::vector<std::vector<double>> outBlock = planar(plugin.outputChannels());
  const std::vector<double*> mainPtrs = pointers(mainBlock);
  const std::vector<double*> sidePtrs = pointers(sideBlock);
  const std::vector<double*> outPtrs = pointers(outBlock);

  const int queues = static_cast<int>(plugin.parameters().size()) + 1;
  const int pointsPerQueue =
    static_cast<int>(std::min<size_t>(block, options.automation.size() + options.initial.size()) + 1);
  auto* changes = new ParameterChanges(queues, pointsPerQueue);

  size_t next = 0;
  bool sideEnded = sidechain == nullptr;
  try
  {
    output.begin(plugin.outputChannels(), config.sampleRate);
    for (int64_t start = 0;;)
    {
      const int n = static_cast<int>(input.read(mainPtrs.data(), static_cast<int64_t>(block)));
      if (n <= 0)
        break;
      changes->clear();
      if (start == 0)
      {
        for (const AutomationPoint& point : options.initial)
          changes->add(point.id, 0, point.normalized);
      }
      for (; next < options.automation.size() && options.automation[next].frame < start + n; ++next)
      {
        const AutomationPoint& point = options.automation[next];
        changes->add(point.id, static_cast<Steinberg::int32>(std::max<int64_t>(point.frame - start, 0)),
                     point.normalized);
        if (controller)
          controller->setParamNormalized(point.id, point.normalized);
      }

      const int64_t sideGot = sideEnded ? 0 : sidechain->read(sidePtrs.data(), n);
      sideEnded = sideEnded || sideGot < n;
      for (double* channel : sidePtrs)
        std::fill(channel + sideGot, channel + n, 0.0);

      const Steinberg::tresult result =
        plugin.process(mainPtrs.data(), sidePtrs.empty() ? nullptr : sidePtrs.data(), outPtrs.data(), n, changes);
      if (result != Steinberg::kResultOk)
        throw Error("the plug-in refused to process the block at frame " + std::to_string(start) + " (result " +
                    std::to_string(result) + ")");
      output.write(outPtrs.data(), n);
      start += n;
      if (RunLoop* loop = plugin.runLoop())
        loop->pump();
      if (options.progress)
        options.progress(start, std::max(total, start));
    }
  }
  catch (...)
  {
    changes->release();
    plugin.stop();
    throw;
  }
  changes->release();
  plugin.stop();
}

AudioBuffer render(PluginInstance& plugin, const AudioBuffer& input, const AudioBuffer* sidechain,
                   const RenderOptions& options)
{
  BufferSource in(input);
  BufferSource side(sidechain ? *sidechain : input);
  BufferSink out;
  render(plugin, in, sidechain ? &side : nullptr, out, options);
  return std::move(out.audio);
}

} // namespace vst3host
