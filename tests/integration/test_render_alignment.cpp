// A render's output is in step with its input and as long as it, whatever latency the plug-in reports and
// whenever it changes it; the progress ends at the input's length.

#include <algorithm>
#include <cmath>

#include "Render.h"
#include "IntegrationFixture.h"

namespace integration
{
namespace
{
constexpr double kImpulse = 0.5;

AudioBuffer impulses(int64_t frames, const std::vector<int64_t>& at)
{
  AudioBuffer audio;
  audio.sampleRate = 48000.0;
  audio.channels.assign(2, std::vector<double>(static_cast<size_t>(frames), 0.0));
  for (auto& channel : audio.channels)
    for (int64_t t : at)
      channel[static_cast<size_t>(t)] = kImpulse;
  return audio;
}

struct Case
{
  const char* what;
  bool oversampling;
  /** Frames at which oversampling switches to the other state. */
  std::vector<int64_t> switches;
  int64_t frames;
  std::vector<int64_t> impulses;
};

TEST(RenderAlignment, AnImpulseComesOutAtItsOwnFrameAndTheOutputKeepsTheInputsLength)
{
  // The impulses lie clear of the blocks in which oversampling switches (the half-band filters then start or
  // drop what they hold); 5995 lies within the last latency of the file, 20 in a file shorter than the latency.
  const Case cases[] = {
    {"oversampling off", false, {}, 6000, {37, 3001, 5995}},
    {"oversampling on", true, {}, 6000, {37, 3001, 5995}},
    {"oversampling switched on mid-file", false, {1500}, 6000, {37, 3001, 5995}},
    {"oversampling switched off mid-file", true, {1500}, 6000, {37, 3001, 5995}},
    {"switched on, then off again", false, {1500, 4000}, 6000, {37, 3001, 5995}},
    {"oversampling on, a file shorter than the latency", true, {}, 40, {20}},
  };
  for (const Case& c : cases)
  {
    for (int block : {1, 64, 100, 512, 8192})
    {
      for (int precision : {32, 64})
      {
        SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block) + ", " + std::to_string(precision) +
                     "-bit");
        std::unique_ptr<PluginInstance> plugin = makeInstance();
        const ParameterInfo& oversampling = plugin->resolveParameter("Oversampling");
        RenderOptions options;
        options.blockSize = block;
        options.precision = precision;
        bool on = c.oversampling;
        options.initial.push_back({0, oversampling.id, on ? 1.0 : 0.0});
        for (int64_t frame : c.switches)
        {
          on = !on;
          options.automation.push_back({frame, oversampling.id, on ? 1.0 : 0.0});
        }
        std::vector<std::pair<int64_t, int64_t>> progress;
        options.progress = [&progress](int64_t done, int64_t total) { progress.emplace_back(done, total); };

        const AudioBuffer in = impulses(c.frames, c.impulses);
        const AudioBuffer out = render(*plugin, in, nullptr, options);

        ASSERT_EQ(out.channelCount(), 2);
        ASSERT_EQ(out.frames(), c.frames);
        for (int ch = 0; ch < 2; ++ch)
        {
          const std::vector<double>& o = out.channels[static_cast<size_t>(ch)];
          for (int64_t t : c.impulses)
          {
            const int64_t from = std::max<int64_t>(t - 200, 0), to = std::min<int64_t>(t + 200, c.frames);
            const auto loudest = std::max_element(o.begin() + from, o.begin() + to,
                                                  [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_EQ(loudest - o.begin(), t) << "channel " << ch;
            EXPECT_GT(std::fabs(o[static_cast<size_t>(t)]), 0.5 * kImpulse) << "channel " << ch << ", frame " << t;
          }
        }

        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(c.frames, c.frames));
        for (size_t i = 0; i < progress.size(); ++i)
        {
          EXPECT_LE(progress[i].first, c.frames) << "call " << i;
          EXPECT_EQ(progress[i].second, c.frames) << "call " << i;
          if (i > 0)
          {
            EXPECT_GE(progress[i].first, progress[i - 1].first) << "call " << i;
          }
        }
      }
    }
  }
}

} // namespace
} // namespace integration
