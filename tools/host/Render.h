#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Automation.h"
#include "PluginInstance.h"

namespace vst3host
{
/** Planar audio in double precision. */
struct AudioBuffer
{
  double sampleRate = 0.0;
  std::vector<std::vector<double>> channels;

  int channelCount() const { return static_cast<int>(channels.size()); }
  int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels.front().size()); }
};

/** Where a render reads a signal from: planar pieces, in order. */
class AudioSource
{
public:
  virtual ~AudioSource() = default;
  virtual double sampleRate() const = 0;
  virtual int channelCount() const = 0;
  /** The length as announced, for progress only: the signal ends where read() first delivers nothing. */
  virtual int64_t frames() const = 0;
  /** Up to `frames` frames into channelCount() channels; fewer only at the end. Throws Error. */
  virtual int64_t read(double* const* channels, int64_t frames) = 0;
};

/** Where a render writes its result. */
class AudioSink
{
public:
  virtual ~AudioSink() = default;
  /** Called once, when the plug-in's output is known, before the first write. Throws Error. */
  virtual void begin(int channels, double sampleRate) = 0;
  virtual void write(const double* const* channels, int64_t frames) = 0;
};

/** A buffer read from its start. */
class BufferSource final : public AudioSource
{
public:
  explicit BufferSource(const AudioBuffer& audio) : mAudio(audio) {}
  double sampleRate() const override { return mAudio.sampleRate; }
  int channelCount() const override { return mAudio.channelCount(); }
  int64_t frames() const override { return mAudio.frames(); }
  int64_t read(double* const* channels, int64_t frames) override;

private:
  const AudioBuffer& mAudio;
  int64_t mPosition = 0;
};

/** A buffer that collects what is written. */
class BufferSink final : public AudioSink
{
public:
  void begin(int channels, double sampleRate) override;
  void write(const double* const* channels, int64_t frames) override;
  AudioBuffer audio;
};

struct RenderOptions
{
  int blockSize = 512;
  int precision = 64;
  /** Values that hold from the first sample on (delivered at offset 0 of the first block). */
  std::vector<AutomationPoint> initial;
  /** Changes at absolute frames, in time order; those past the end are not delivered. */
  std::vector<AutomationPoint> automation;
  /** Called after each block with the frames written so far and the total; may throw to stop the render. */
  std::function<void(int64_t, int64_t)> progress;
};

/** Runs `input` (and the side-chain, if any, which goes on in silence when it is shorter) through the plug-in
 *  block by block, delivering each change in the block that contains its frame at its offset within that block;
 *  the output gets the input's length and the plug-in's output channels, one block at a time, so memory does
 *  not grow with the length. The output is in step with the input: the plug-in's reported latency, read after
 *  every block, is made up for by dropping as many frames of its output and feeding it as many frames of
 *  silence after the input's end (changes past the end are not delivered). Between blocks the host's run loop
 *  is served, as a host's user-interface thread would. Throws Error when the plug-in cannot be set up or refuses
 *  a block, and what the source, the sink or the progress callback throw. */
void render(PluginInstance& plugin, AudioSource& input, AudioSource* sidechain, AudioSink& output,
            const RenderOptions& options);

/** The same over buffers in memory. */
AudioBuffer render(PluginInstance& plugin, const AudioBuffer& input, const AudioBuffer* sidechain,
                   const RenderOptions& options);

} // namespace vst3host
