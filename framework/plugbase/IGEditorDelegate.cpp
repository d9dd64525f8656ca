/*
 * Creates the editor's graphics object through mMakeGraphicsFunc when the host opens a window and
 * deletes it on close, keeping its width, height and scale in the remembered fields so a reopened
 * or restored editor comes back at that size. mEditorMutex guards mGraphics and those fields
 * against host threads: calls on the user-interface thread act on the controls directly, while
 * calls from other threads post the change. Editor state is three values, width, height and scale,
 * written and read in that order.
 */
#include "IGEditorDelegate.h"

#include <cmath>

#include "IGraphics.h"

namespace iplug
{
namespace igraphics
{
IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  delete mGraphics;
  mGraphics = nullptr;
}

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  CloseWindow();
  mUIThread.store(std::this_thread::get_id());
  if (!mMakeGraphicsFunc)
    return nullptr;
  IGraphics* graphics = mMakeGraphicsFunc();
  if (!graphics)
    return nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
    // Only a complete remembered size is applied; a zero in any field keeps the size the factory
    // gave.
    if (rememberedWidth != 0 && rememberedHeight != 0 && rememberedScale != 0.f)
      graphics->Resize(rememberedWidth, rememberedHeight, rememberedScale);
    mGraphics = graphics;
  }
  void* window = graphics->OpenWindow(pParent);
  if (mLayoutFunc)
    mLayoutFunc(graphics);
  OnUIOpen();
  return window;
}

void IGEditorDelegate::CloseWindow()
{
  if (!mGraphics)
    return;
  mGraphics->CloseWindow();
  CloseGraphics();
  OnUIClose();
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  const double normalizedValue = normalized ? value : param->ToNormalized(value);
  if (OnUIThread())
  {
    if (IGraphics* ui = GetUI())
      ui->SetControlValuesFromDelegate(paramIdx, normalizedValue);
    return;
  }
  // A host thread (state load, parameter updates): the controls belong to the user-interface thread.
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  if (IGraphics* ui = GetUI())
    ui->PostControlValueFromDelegate(paramIdx, normalizedValue);
}

bool IGEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  int width = rememberedWidth;
  int height = rememberedHeight;
  float scale = rememberedScale;
  if (const IGraphics* ui = GetUI())
  {
    // An open editor's current size takes precedence over the remembered one.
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
  int pos = chunk.Get(&width, startPos);
  pos = chunk.Get(&height, pos);
  pos = chunk.Get(&scale, pos);

  // A scale that is not a finite number would never be a usable editor size.
  if (!std::isfinite(scale))
    scale = 0.f;

  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  if (IGraphics* ui = GetUI())
  {
    if (width != 0 && height != 0 && scale != 0.f)
    {
      // Resizes directly only on the user-interface thread; another thread posts the resize.
      if (OnUIThread())
        ui->Resize(width, height, scale);
      else
        ui->PostResize(width, height, scale);
    }
  }
  else
  {
    // Without an editor the values are kept as read, zeros included, for the next OpenWindow to
    // check.
    rememberedWidth = width;
    rememberedHeight = height;
    rememberedScale = scale;
  }
  // The position after the three values, for the caller to read on from.
  return pos;
}

void IGEditorDelegate::CloseGraphics()
{
  std::lock_guard<std::recursive_mutex> lock(mEditorMutex);
  if (!mGraphics)
    return;
  // Remembered before deletion so the next OpenWindow reopens at this size.
  rememberedWidth = mGraphics->Width();
  rememberedHeight = mGraphics->Height();
  rememberedScale = mGraphics->GetDrawScale();
  delete mGraphics;
  mGraphics = nullptr;
}

} // namespace igraphics
} // namespace iplug
