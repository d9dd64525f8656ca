/*
 * Keeps the editor's width, height and draw scale across openings and in saved state.
 * CloseGraphics copies them from the graphics object before deleting it. SerializeEditorState
 * writes the live or remembered values, and UnserializeEditorState either resizes the open editor
 * or stores them for the next opening.
 */
#include "IGEditorDelegate.h"

#include <cmath>

namespace iplug
{
namespace igraphics
{
IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
  delete mGraphics;
  mGraphics = nullptr;
}

bool IGEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  int width = rememberedWidth;
  int height = rememberedHeight;
  float scale = rememberedScale;
  if (const IGraphics* ui = GetUI())
  {
    width = ui->Width();
    height = ui->Height();
    scale = ui->GetDrawScale();
  }
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  return true;
}

int IGEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  int width = 0;
  int height = 0;
  float scale = 0.f;
  // A failed read returns -1, and every later Get starting at -1 also fails, so the values stay 0
  // and -1 is returned.
  int pos = chunk.Get(&width, startPos);
  pos = chunk.Get(&height, pos);
  pos = chunk.Get(&scale, pos);

  // A scale that is not a finite number would never be a usable editor size.
  if (!std::isfinite(scale))
    scale = 0.f;

  if (IGraphics* ui = GetUI())
  {
    // Any zero, including a scale cleared above, leaves the open editor at its current size.
    if (width != 0 && height != 0 && scale != 0.f)
      ui->Resize(width, height, scale);
  }
  else
  {
    rememberedWidth = width;
    rememberedHeight = height;
    rememberedScale = scale;
  }
  return pos;
}

void IGEditorDelegate::CloseGraphics()
{
  if (!mGraphics)
    return;
  rememberedWidth = mGraphics->Width();
  rememberedHeight = mGraphics->Height();
  rememberedScale = mGraphics->GetDrawScale();
  delete mGraphics;
  mGraphics = nullptr;
}

} // namespace igraphics
} // namespace iplug
