// Writes the editor's frames as the graphics layer draws them offscreen (screen scales 1 and 2, knobs and
// switches away from their defaults), so that the Windows build's picture can be compared with the Linux
// build's byte for byte.
//
//   tarvelo-editor-frame OUTPUT     (per frame: width and height as 32-bit little-endian, then RGBA rows)

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

#include "IGraphics.h"
#include "Tarvelo.h"

namespace
{
void put32(std::ofstream& out, uint32_t v)
{
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  out.write(b, 4);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!out)
  {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  for (float screenScale : {1.f, 2.f})
  {
    auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
    for (int i = 0; i < kNumParams; ++i)
    {
      if (iplug::IParam* p = plug->GetParam(i))
        p->SetNormalized((i * 7 % 11) / 10.0);
    }
    auto make = plug->mMakeGraphicsFunc;
    plug->mMakeGraphicsFunc = [make, screenScale]() {
      iplug::igraphics::IGraphics* g = make();
      g->SetScreenScale(screenScale);
      return g;
    };
    plug->OpenWindow(nullptr);
    iplug::igraphics::IGraphics* ui = plug->GetUI();
    if (!ui)
    {
      std::fprintf(stderr, "%s: the editor did not open\n", argv[0]);
      return 1;
    }
    ui->DrawAll();
    const auto& canvas = ui->GetCanvas();
    put32(out, static_cast<uint32_t>(canvas.Width()));
    put32(out, static_cast<uint32_t>(canvas.Height()));
    out.write(reinterpret_cast<const char*>(canvas.Data()),
              static_cast<std::streamsize>(size_t(canvas.Width()) * size_t(canvas.Height()) * 4u));
    plug->CloseWindow();
  }
  return out.good() ? 0 : 1;
}
