#include "Render.h"

#include <algorithm>

#include "HostError.h"

namespace vst3host
{
AudioBuffer render(PluginInstance& plugin, const AudioBuffer& input, const AudioBuffer* sidechain,
                   const RenderOptions& options)
{
  if (options.blockSize <= 0)
    throw Error("the block size must be at least 1");
  if (input.channelCount() == 0)
    throw Error("the input has no channels");
  if (sidechain && sidechain->sampleRate != input.sampleRate)
    throw Error("the side-chain's sample rate differs from the input's");

  ProcessConfig config;
  config.sampleRate = input.sampleRate;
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
  const int block = options.blockSize;
  AudioBuffer output;
  output.sampleRate = input.sampleRate;
  output.channels.assign(static_cast<size_t>(plugin.outputChannels()), std::vector<double>(static_cast<size_t>(total)));

  const int queues = static_cast<int>(plugin.parameters().size()) + 1;
  const int pointsPerQueue =
    static_cast<int>(std::min<size_t>(static_cast<size_t>(block), options.automation.size() + options.initial.size()) + 1);
  auto* changes = new ParameterChanges(queues, pointsPerQueue);

  std::vector<double> silence(static_cast<size_t>(block), 0.0);
  std::vector<const double*> mainPtrs(static_cast<size_t>(config.mainChannels));
  std::vector<const double*> sidePtrs(static_cast<size_t>(config.sideChannels));
  std::vector<double*> outPtrs(output.channels.size());
  std::vector<std::vector<double>> sideBlock(sidePtrs.size(), std::vector<double>(static_cast<size_t>(block)));

  size_t next = 0;
  try
  {
    for (int64_t start = 0; start < total; start += block)
    {
      const int n = static_cast<int>(std::min<int64_t>(block, total - start));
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

      for (size_t c = 0; c < mainPtrs.size(); ++c)
        mainPtrs[c] = input.channels[c].data() + start;
      for (size_t c = 0; c < sidePtrs.size(); ++c)
      {
        // A side-chain shorter than the input goes on in silence.
        const auto& src = sidechain->channels[c];
        for (int i = 0; i < n; ++i)
        {
          const int64_t at = start + i;
          sideBlock[c][static_cast<size_t>(i)] = at < static_cast<int64_t>(src.size()) ? src[static_cast<size_t>(at)] : 0.0;
        }
        sidePtrs[c] = sideBlock[c].data();
      }
      for (size_t c = 0; c < outPtrs.size(); ++c)
        outPtrs[c] = output.channels[c].data() + start;

      const Steinberg::tresult result =
        plugin.process(mainPtrs.data(), sidePtrs.empty() ? nullptr : sidePtrs.data(), outPtrs.data(), n, changes);
      if (result != Steinberg::kResultOk)
        throw Error("the plug-in refused to process the block at frame " + std::to_string(start) + " (result " +
                    std::to_string(result) + ")");
      if (RunLoop* loop = plugin.runLoop())
        loop->pump();
      if (options.progress)
        options.progress(start + n, total);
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
  return output;
}

} // namespace vst3host
