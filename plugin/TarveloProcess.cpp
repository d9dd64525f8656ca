/*
 * Runs the engine on each audio block through an adapter that answers the engine's questions about
 * sample rate, connected outputs and latency from the framework's processor. ProcessBlock builds
 * that adapter anew on the stack for every block.
 */
#include <type_traits>

#include "Tarvelo.h"

namespace
{
// The engine takes the framework's buffers as they are, so a float sample type fails to build.
static_assert(std::is_same_v<iplug::sample, double>, "the engine processes double buffers");

/** The framework's side of a block, as the engine's block frame asks for it (audio thread). */
class frameworkHost final : public tarveloEngine::host
{
public:
  explicit frameworkHost(iplug::IPlugProcessor& processor) : processor(processor) {}

  double sampleRate() const override { return processor.GetSampleRate(); }
  int connectedOutputs() const override { return processor.NChannelsConnected(iplug::kOutput); }
  int latency() const override { return processor.GetLatency(); }
  void setLatency(int samples) override { processor.SetLatency(samples); }

private:
  iplug::IPlugProcessor& processor;
};
} // namespace

void Tarvelo::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  frameworkHost host(*this);
  engine.processBlock(host, inputs, outputs, nFrames);
}

void Tarvelo::OnReset() { engine.reset(); }
