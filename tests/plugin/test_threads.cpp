#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlugFixture.h"

// Automation, editor edits and state loads on other threads while the audio thread processes:
// every crossing value is atomic, so this must be free of data races (run under ThreadSanitizer too).
TEST(Threads, ParameterChangesAndStateLoadsWhileProcessing)
{
  PlugHarness h;
  Tarvelo& plug = *h.plug;
  std::atomic<bool> stop{false};

  std::thread audio([&] {
    std::vector<double> buf[6];
    for (auto& b : buf)
      b = noise(128, 0.5, 3);
    double* ins[4] = {buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data()};
    double* outs[2] = {buf[4].data(), buf[5].data()};
    for (int block = 0; block < 400; ++block)
    {
      plug.ProcessBlock(ins, outs, 128);
      // Host automation arrives on the audio thread too.
      plug.GetParam(kLowInput)->Set((block % 40) * 1.0);
      plug.OnParamChange(kLowInput);
    }
    stop = true;
  });

  std::thread editor([&] {
    int i = 0;
    while (!stop)
    {
      plug.SetParameterValue(kOversampling, (i++ % 2) ? 1.0 : 0.0);
      plug.SetParameterValue(kMix, (i % 100) / 100.0);
      for (int b = 0; b < 3; ++b)
        (void)plug.engine.meterValues[b].load();
    }
  });

  std::thread loader([&] {
    iplug::IByteChunk chunk;
    plug.SerializeState(chunk);
    while (!stop)
      plug.UnserializeState(chunk, 0);
  });

  audio.join();
  editor.join();
  loader.join();
  for (int b = 0; b < 3; ++b)
    EXPECT_TRUE(std::isfinite(plug.engine.meterValues[b].load()));
}
