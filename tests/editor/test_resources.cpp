/*
 * Tests resource lookup and loading. A small hand-made table exercises FindResource,
 * ScaledResourceName, StartScaleFor and LocateBitmapResource. Stored names there are quoted and
 * upper case, and lookups match them without quotes and without regard to case. The module's own
 * table is then read byte by byte against the PNG header and chunk layout, and its palette needle
 * is decoded to check premultiplied, transparent pixels. Last, IGraphics::LoadBitmap is checked to
 * turn each double-resolution strip into the same logical frame size at screen scales 1 and 2,
 * sharing one decoded bitmap between calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EditorFixture.h"
#include "IGraphicsImage.h"
#include "IGraphicsResources.h"

using namespace iplug::igraphics;

namespace
{
// A has only a @2x entry. B has plain and @3x entries. C has @3x and @2x entries, listed out of
// order. D.PNG is filed under TTF to exercise the type check. The one-character X entry is there
// for the empty-name lookup below.
const EmbeddedResource kTable[] = {
  {"PNG", "\"A@2X.PNG\"", nullptr, 0}, {"PNG", "\"B.PNG\"", nullptr, 0},   {"PNG", "\"B@3X.PNG\"", nullptr, 0},
  {"PNG", "\"C@3X.PNG\"", nullptr, 0}, {"PNG", "\"C@2X.PNG\"", nullptr, 0}, {"TTF", "\"D.PNG\"", nullptr, 0},
  {"PNG", "X", nullptr, 0},
};
// The element count that the lookups take along with the table.
constexpr int kN = int(sizeof(kTable) / sizeof(kTable[0]));
} // namespace

TEST(ResourceLookup, NamesLoseTheirQuotesAndCompareWithoutCase)
{
  EXPECT_EQ(FindResource(kTable, kN, "PNG", "a@2x.png"), &kTable[0]);
  EXPECT_EQ(FindResource(kTable, kN, "PNG", "A@2X.PNG"), &kTable[0]);
  EXPECT_EQ(FindResource(kTable, kN, "PNG", "\"A@2X.PNG\""), nullptr); // quotes are not part of the wanted name
  EXPECT_EQ(FindResource(kTable, kN, "PNG", "D.png"), nullptr);        // wrong type
  EXPECT_EQ(FindResource(kTable, kN, "TTF", "d.png"), &kTable[5]);
  EXPECT_EQ(FindResource(kTable, kN, "PNG", ""), nullptr);              // a one-character name is no name
  // A null table yields nullptr even with a nonzero count.
  EXPECT_EQ(FindResource(nullptr, 3, "PNG", "a@2x.png"), nullptr);
}

TEST(ResourceLookup, ScaledNamesAndTypes)
{
  // The scale goes before the extension. Scale 1 leaves the name as it is, and a name with no
  // extension gets the suffix at its end.
  EXPECT_EQ(ScaledResourceName("KNOB.png", 2), "KNOB@2x.png");
  EXPECT_EQ(ScaledResourceName("KNOB.png", 1), "KNOB.png");
  EXPECT_EQ(ScaledResourceName("noext", 3), "noext@3x");
  EXPECT_EQ(ResourceTypeOf("Roboto-Regular.ttf"), "TTF");
  EXPECT_EQ(ResourceTypeOf("BG.png"), "PNG");
}

TEST(ResourceLookup, SearchOrderFromTheStartScaleTo3ThenDownTo1)
{
  struct Case
  {
    const char* file;
    int targetScale;
    float screenScale;
    int start;
    int found; // 0: none
  };
  // StartScaleFor takes the target scale when it is nonzero, otherwise the screen scale rounded
  // up. The search then goes up to 3 and afterwards down toward 1. For example, B at start 2 tries
  // B@2x (absent) and then B@3x (found, 3). C at start 1 tries C.png (absent) and then C@3x
  // (found, 3). The found field is the scale of the matching entry.
  const Case cases[] = {
    {"A.png", 0, 1.f, 1, 2},   // 1, 3, 2: the double-resolution one
    {"A.png", 0, 2.f, 2, 2},
    {"A.png", 0, 1.25f, 2, 2}, // smallest whole number not below 1.25
    {"A.png", 0, 3.f, 3, 2},
    {"B.png", 0, 1.f, 1, 1},   // the plain name at 1 comes first
    {"B.png", 0, 2.f, 2, 3},   // 2, then 3 before 1
    {"C.png", 0, 1.f, 1, 3},   // 1, then 3 before 2
    {"C.png", 2, 1.f, 2, 2},   // a target scale overrides the screen's
    {"E.png", 0, 1.f, 1, 0},
  };
  for (const Case& c : cases)
  {
    const int start = StartScaleFor(c.targetScale, c.screenScale);
    EXPECT_EQ(start, c.start) << c.file << " " << c.screenScale;
    // Starts at -1 so that a call which never writes found cannot pass the check for 0.
    int found = -1;
    const EmbeddedResource* res = LocateBitmapResource(kTable, kN, c.file, start, found);
    EXPECT_EQ(found, c.found) << c.file << " " << c.screenScale;
    EXPECT_EQ(res != nullptr, c.found != 0);
  }
}

TEST(ModuleResources, HoldTheFourStripsAndTheFont)
{
  int n = 0;
  const EmbeddedResource* table = GetModuleResources(n);
  const struct
  {
    const char* type;
    const char* name;
  } expected[] = {{"PNG", "\"BG@2X.PNG\""},
                  {"PNG", "\"BUTTON@2X.PNG\""},
                  {"PNG", "\"KNOB@2X.PNG\""},
                  {"PNG", "\"NEEDLE@2X.PNG\""},
                  {"TTF", "\"ROBOTO-REGULAR.TTF\""}};
  // Exactly five entries in this order: four PNG strips and one TTF font.
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; ++i)
  {
    EXPECT_STREQ(table[i].type, expected[i].type);
    EXPECT_STREQ(table[i].name, expected[i].name);
    // Over 1000 bytes each, so every entry holds real file content.
    EXPECT_GT(table[i].size, 1000u);
  }
}

TEST(ModuleResources, StripsHaveTheirSizesAndFormats)
{
  struct Case
  {
    const char* file;
    unsigned width, height;
    int colourType; // PNG: 6 RGBA, 3 palette
  };
  // The sizes are those of the @2x strips. BG is twice 998 x 612. KNOB is 61 frames of 148 rows
  // (9028 = 61 * 148). NEEDLE is 81 frames of 192 rows (15552 = 81 * 192).
  const Case cases[] = {{"BG@2x.png", 1996, 1224, 6},
                        {"BUTTON@2x.png", 84, 168, 6},
                        {"KNOB@2x.png", 148, 9028, 6},
                        {"NEEDLE@2x.png", 318, 15552, 3}};
  int n = 0;
  const EmbeddedResource* table = GetModuleResources(n);
  for (const Case& c : cases)
  {
    const EmbeddedResource* res = FindResource(table, n, "PNG", c.file);
    ASSERT_NE(res, nullptr) << c.file;
    const unsigned char* d = res->data;
    // 33 bytes is the smallest file that holds the 8-byte signature, the IHDR chunk's length and
    // type (8), its 13 data bytes and its CRC (4).
    ASSERT_GT(res->size, 33u);
    // PNG stores integers big-endian, most significant byte first.
    auto be32 = [&](size_t at) { return unsigned(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]); };
    // After the 8-byte signature, the first chunk's 4-byte length is followed by its type at
    // offset 12. IHDR's width is at 16, height at 20, bit depth at 24 and colour type at 25.
    EXPECT_EQ(std::memcmp(d + 12, "IHDR", 4), 0);
    EXPECT_EQ(be32(16), c.width) << c.file;
    EXPECT_EQ(be32(20), c.height) << c.file;
    EXPECT_EQ(d[24], 8) << c.file; // 8 bits per channel or per palette index
    EXPECT_EQ(d[25], c.colourType) << c.file;
  }
}

TEST(ModuleResources, PaletteNeedleLoadsWithTransparentEntryZero)
{
  int n = 0;
  const EmbeddedResource* table = GetModuleResources(n);
  const EmbeddedResource* res = FindResource(table, n, "PNG", "NEEDLE@2x.png");
  ASSERT_NE(res, nullptr);

  // Entry 0 of the transparency chunk is 0.
  const unsigned char* d = res->data;
  // Chunks begin after the 8-byte signature.
  size_t pos = 8;
  bool sawTRNS = false;
  // The loop stops once fewer than 8 bytes remain for a chunk's length and type.
  while (pos + 8 <= res->size)
  {
    const size_t len = size_t(d[pos]) << 24 | size_t(d[pos + 1]) << 16 | size_t(d[pos + 2]) << 8 | d[pos + 3];
    if (std::memcmp(d + pos + 4, "tRNS", 4) == 0)
    {
      sawTRNS = true;
      ASSERT_GE(len, 1u);
      // The first byte of tRNS data is the alpha of palette entry 0.
      EXPECT_EQ(d[pos + 8], 0);
    }
    // Each chunk is length (4) + type (4) + data (len) + CRC (4), hence the step of 12 + len.
    pos += 12 + len;
  }
  EXPECT_TRUE(sawTRNS);

  PixelImage img;
  ASSERT_TRUE(DecodePNG(res->data, res->size, img));
  ASSERT_EQ(img.width, 318);
  ASSERT_EQ(img.height, 15552);
  auto px = [&](int x, int y) { return img.rgba.get() + (size_t(y) * img.width + x) * 4; };
  // Frame 40 points straight up: its corners are transparent, the needle above the pivot is opaque red.
  const int top = 40 * 192;
  EXPECT_EQ(px(0, top)[3], 0);
  EXPECT_EQ(px(317, top + 191)[3], 0);
  // Column 159 is the middle of the 318-pixel width, 60 rows down into the frame.
  const unsigned char* shaft = px(159, top + 60);
  EXPECT_EQ(shaft[3], 255);
  EXPECT_GT(shaft[0], 150);
  EXPECT_LT(shaft[1], 80);
  // Premultiplied: no colour where there is no coverage.
  size_t transparent = 0;
  for (int y = top; y < top + 192; ++y)
    for (int x = 0; x < 318; ++x)
      if (px(x, y)[3] == 0)
      {
        ++transparent;
        ASSERT_EQ(px(x, y)[0] | px(x, y)[1] | px(x, y)[2], 0);
      }
  // More than nine tenths of the frame's 318 * 192 pixels must be transparent.
  EXPECT_GT(transparent, size_t(318 * 192 * 9 / 10));
}

TEST(ModuleResources, DecodeRejectsWhatIsNotAPNG)
{
  // Twelve bytes without the PNG signature.
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  PixelImage img;
  EXPECT_FALSE(DecodePNG(junk, sizeof(junk), img));
  EXPECT_FALSE(DecodePNG(nullptr, 10, img));
  // After both failed decodes the image is still empty.
  EXPECT_EQ(img.width, 0);
}

TEST(BitmapLoader, DoubleResolutionStripsGiveTheSameLogicalFrames)
{
  struct Case
  {
    const char* file;
    int frames;
    float fw, fh;
  };
  // Each logical frame is the @2x strip halved and divided by the frame count. KNOB: 148 / 2 = 74
  // wide and 9028 / 61 / 2 = 74 high. NEEDLE: 318 / 2 = 159 and 15552 / 81 / 2 = 96. BUTTON: 84 /
  // 2 = 42 and 168 / 2 / 2 = 42.
  const Case cases[] = {
    {"BG.png", 1, 998, 612}, {"BUTTON.png", 2, 42, 42}, {"KNOB.png", 61, 74, 74}, {"NEEDLE.png", 81, 159, 96}};
  for (float screen : {1.f, 2.f})
  {
    SpyPlug plug;
    plug.OpenWindow(nullptr);
    IGraphics& g = *plug.GetUI();
    g.SetScreenScale(screen);
    for (const Case& c : cases)
    {
      IBitmap b = g.LoadBitmap(c.file, c.frames, false, 0);
      ASSERT_TRUE(b.IsValid()) << c.file;
      // The bitmap's scale follows the screen, while the source scale stays 2 because only @2x
      // strips are embedded.
      EXPECT_EQ(b.GetScale(), int(screen));
      EXPECT_EQ(b.GetAPIBitmap()->GetSourceScale(), 2);
      EXPECT_FLOAT_EQ(b.FW(), c.fw) << c.file;
      EXPECT_FLOAT_EQ(b.FH(), c.fh) << c.file;
      // Decoded once per graphics object.
      EXPECT_EQ(g.LoadBitmap(c.file, c.frames, false, 0).GetAPIBitmap(), b.GetAPIBitmap());
    }
  }
}

TEST(BitmapLoader, UnknownNamesGiveAnInvalidBitmapAndAnEmptyControl)
{
  SpyPlug plug;
  plug.OpenWindow(nullptr);
  IGraphics& g = *plug.GetUI();
  IBitmap missing = g.LoadBitmap("MISSING.png", 3);
  EXPECT_FALSE(missing.IsValid());
  // An invalid bitmap gives the control an empty rect instead of a failure.
  IControl* c = g.AttachControl(new IBitmapControl(10, 10, missing));
  EXPECT_TRUE(c->GetRECT().Empty());
  g.DrawAll(); // draws nothing for it, and does not fail
  EXPECT_FALSE(g.LoadFont("X", "missing.ttf"));
}
