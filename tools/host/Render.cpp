#include "Render.h"

#include <algorithm>
#include <limits>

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

namespace
{
/** Writes what the plug-in puts out in step with what it was given. A plug-in that reports a latency of L frames
 *  puts out input frame t at its output frame t + L: the first L frames it puts out are dropped, and the input
 *  is followed by silence until the sink holds as many frames as the input had. When the reported latency grows
 *  by d, the next d frames are dropped too; when it shrinks by d, the plug-in no longer puts out d frames that
 *  it held, and d frames of silence keep what follows in place. */
class AlignedOutput
{
public:
  AlignedOutput(AudioSink& sink, int channels, size_t block)
  : mSink(sink), mSilence(block, 0.0), mPointers(static_cast<size_t>(channels), nullptr)
  {
  }

  /** The latency the plug-in reports before the first block. */
  void start(int64_t latency)
  {
    mLatency = latency;
    mDrop = latency;
  }

  /** One block that the plug-in put out, with the latency it reports after it: a plug-in that changes its delay
   *  reports the change with the block that carries it. The sink receives at most `limit` frames in all. */
  void write(const double* const* frames, int64_t n, int64_t latency, int64_t limit)
  {
    if (latency >= mLatency)
      mDrop += latency - mLatency;
    else
    {
      const int64_t shrink = mLatency - latency;
      const int64_t undropped = std::min(mDrop, shrink);
      mDrop -= undropped;
      writeSilence(shrink - undropped, limit);
    }
    mLatency = latency;

    const int64_t dropped = std::min(mDrop, n);
    mDrop -= dropped;
    const int64_t kept = std::min(n - dropped, limit - mWritten);
    if (kept <= 0)
      return;
    for (size_t c = 0; c < mPointers.size(); ++c)
      mPointers[c] = frames[c] + dropped;
    mSink.write(mPointers.data(), kept);
    mWritten += kept;
  }

  int64_t written() const { return mWritten; }
  /** Frames the plug-in must still put out for the sink to receive `target` frames. */
  int64_t framesToCome(int64_t target) const { return mWritten < target ? target - mWritten + mDrop : 0; }

private:
  void writeSilence(int64_t frames, int64_t limit)
  {
    frames = std::min(frames, limit - mWritten);
    std::fill(mPointers.begin(), mPointers.end(), mSilence.data());
    while (frames > 0)
    {
      const int64_t n = std::min<int64_t>(frames, static_cast<int64_t>(mSilence.size()));
      mSink.write(mPointers.data(), n);
      mWritten += n;
      frames -= n;
    }
  }

  AudioSink& mSink;
  const std::vector<double> mSilence;
  std::vector<const double*> mPointers;
  int64_t mLatency = 0;
  int64_t mDrop = 0;
  int64_t mWritten = 0;
};
} // namespace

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

  // The latency is read after every block rather than on the plug-in's restart request: the request reaches the
  // host's run loop some time later, while an offline render has gone on by many blocks. The plug-in is not
  // reactivated for a new latency as a host playing in real time would do: that would clear what it holds in
  // the middle of the file.
  auto latency = [&plugin] { return static_cast<int64_t>(plugin.processor()->getLatencySamples()); };
  AlignedOutput aligned(output, plugin.outputChannels(), block);

  size_t next = 0;
  bool sideEnded = sidechain == nullptr;
  try
  {
    output.begin(plugin.outputChannels(), config.sampleRate);
    aligned.start(latency());
    int64_t start = 0;
    // Unknown until the input delivers nothing more; then the plug-in gets silence, without side-chain or changes,
    // until it has put out the input's last frame.
    int64_t inputFrames = -1;
    for (;;)
    {
      int n = 0;
      changes->clear();
      if (inputFrames < 0)
      {
        n = static_cast<int>(input.read(mainPtrs.data(), static_cast<int64_t>(block)));
        if (n <= 0)
        {
          inputFrames = start;
          sideEnded = true;
          continue;
        }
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
      }
      else
      {
        const int64_t toCome = aligned.framesToCome(inputFrames);
        if (toCome <= 0)
          break;
        n = static_cast<int>(std::min<int64_t>(toCome, static_cast<int64_t>(block)));
        for (double* channel : mainPtrs)
          std::fill(channel, channel + n, 0.0);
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
      start += n;
      if (RunLoop* loop = plugin.runLoop())
        loop->pump();
      aligned.write(outPtrs.data(), n, latency(),
                    inputFrames < 0 ? std::numeric_limits<int64_t>::max() : inputFrames);
      if (options.progress)
        options.progress(aligned.written(), std::max(total, aligned.written()));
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
