// tarvelo-host's editor command: the module's view in a window of the host's own under an X server of the
// test's own, against the built-in plug-in drawn offscreen, at both ends of the scale.

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>

#include "HostCliFixture.h"
#include "Xvfb.h"

namespace integration
{
namespace
{
struct Png
{
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

Png loadPng(const std::string& path)
{
  Png png;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
  if (!data)
    return {};
  png.rgb.assign(data, data + static_cast<size_t>(png.width) * png.height * 3);
  stbi_image_free(data);
  return png;
}

/** The three needles' places at scale 1 (each frame of the film strip is 159 x 96). */
constexpr int kNeedleX[] = {143, 418, 695};
constexpr int kNeedleY = 25, kNeedleW = 159, kNeedleH = 96;

/** How many channel values within the rectangle (logical pixels, `scale` device pixels each) differ by more
 *  than `tolerance` levels. */
int differing(const Png& a, const Png& b, int x0, int y0, int w, int h, int scale, int tolerance)
{
  int count = 0;
  for (int y = y0 * scale; y < (y0 + h) * scale; ++y)
    for (int x = x0 * scale; x < (x0 + w) * scale; ++x)
      for (int c = 0; c < 3; ++c)
        count += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])) > tolerance;
  return count;
}

class HostEditor : public HostCli
{
protected:
  /** Settings under which each band reduces the noise the command plays. */
  const std::vector<std::string> compressing = {"--set", "Low Input=36", "--set", "Mid Input=18", "--set", "High Input=12"};

  std::vector<std::string> editor(const std::string& png, const std::vector<std::string>& extra) const
  {
    std::vector<std::string> args = {"editor", TARVELO_VST3_BUNDLE, "--screenshot", file(png)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

TEST_F(HostEditor, TheWindowShowsWhatTheDrawingLayerDrawsAtEachScale)
{
  // The window is read back whole whatever the screen's size: at scale 2 on 1280 x 800 and at scale 4 most of
  // it lies beyond the screen.
  struct Case
  {
    const char* scale;
    int factor, width, height;
    const char* screen;
  };
  for (const Case& c : {Case{"1", 1, 997, 612, "2200x1400x24"}, Case{"2", 2, 1994, 1224, "2200x1400x24"},
                        Case{"2", 2, 1994, 1224, "1280x800x24"}, Case{"4", 4, 3988, 2448, "2200x1400x24"}})
  {
    SCOPED_TRACE(std::string("scale ") + c.scale + " on " + c.screen);
    testsupport::Xvfb server(c.screen);
    if (!server.Ok())
      GTEST_SKIP() << "Xvfb is not available";
    std::vector<std::string> options = compressing;
    options.insert(options.end(), {"--scale", c.scale});
    const CliResult shown = run(editor("window.png", options), "DISPLAY=" + server.Name() + " ");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    options.push_back("--offscreen");
    const CliResult drawn = run(editor("offscreen.png", options), "env -u DISPLAY ");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(shown.err + drawn.err, "");

    const Png window = loadPng(file("window.png")), offscreen = loadPng(file("offscreen.png"));
    ASSERT_EQ(window.width, c.width);
    ASSERT_EQ(window.height, c.height);
    ASSERT_EQ(offscreen.width, c.width);
    ASSERT_EQ(offscreen.height, c.height);
    // The window may differ by a level of rounding in its pixel format; not in what it shows.
    EXPECT_EQ(differing(window, offscreen, 0, 0, 997, 612, c.factor, 2), 0);
    for (int x : kNeedleX)
      EXPECT_EQ(differing(window, offscreen, x, kNeedleY, kNeedleW, kNeedleH, c.factor, 0), 0) << "needle at " << x;
    fs::remove(file("window.png"));
    fs::remove(file("offscreen.png"));
  }
}

TEST_F(HostEditor, AWindowThatCannotBeReadBackIsOneLineAndNoPicture)
{
  // Without Composite the server keeps nothing of a window beyond the screen.
  testsupport::Xvfb server("1280x800x24", "Composite");
  if (!server.Ok())
    GTEST_SKIP() << "Xvfb is not available";
  const CliResult r = run(editor("window.png", {"--scale", "2"}), "DISPLAY=" + server.Name() + " ");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvelo-host: the editor (1994 x 1224) is not wholly on the screen (1280 x 800), and the X "
                   "server has no Composite extension to read it from\n");
  EXPECT_FALSE(fs::exists(file("window.png")));
}

TEST_F(HostEditor, CompressingSettingsMoveEachNeedleFromRest)
{
  // With the format's bypass on (ID 65536) the signal passes the engine by: the needles stay at rest.
  std::vector<std::string> atRest = compressing;
  atRest.insert(atRest.end(), {"--set", "65536=1", "--offscreen"});
  std::vector<std::string> reducing = compressing;
  reducing.push_back("--offscreen");
  const std::vector<std::string> plain = {"--offscreen"};
  ASSERT_EQ(run(editor("rest.png", atRest)).exitCode, 0);
  ASSERT_EQ(run(editor("reducing.png", reducing)).exitCode, 0);
  ASSERT_EQ(run(editor("plain.png", plain)).exitCode, 0);
  const Png rest = loadPng(file("rest.png")), reduced = loadPng(file("reducing.png")),
            defaults = loadPng(file("plain.png"));
  ASSERT_EQ(rest.width, 997);
  for (int x : kNeedleX)
  {
    SCOPED_TRACE(x);
    EXPECT_GT(differing(reduced, rest, x, kNeedleY, kNeedleW, kNeedleH, 1, 8), 100);
    // The signal is below the default thresholds: nothing to reduce, the needles at rest as without signal.
    EXPECT_EQ(differing(defaults, rest, x, kNeedleY, kNeedleW, kNeedleH, 1, 0), 0);
  }
}

} // namespace
} // namespace integration
