#pragma once

#include <functional>

#include "IByteChunk.h"
#include "IEditorDelegate.h"
#include "../igraphics/IGraphics.h"

namespace iplug
{
namespace igraphics
{
/** The editor delegate of a bitmap editor: the two functions that build the editor, the open graphics object
 *  (owned here while the editor is open) and the editor size remembered between openings and in saved state. */
class IGEditorDelegate : public IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  using LayoutFunc = std::function<void(IGraphics* pGraphics)>;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  /** The open editor's graphics object, or null. */
  IGraphics* GetUI() const { return mGraphics; }

  /** Appends int32 width, int32 height, float32 scale: the open editor's, else the remembered ones. */
  bool SerializeEditorState(IByteChunk& chunk) const;
  /** Reads the same 12 bytes; resizes an open editor or remembers them. Returns the next position or -1. */
  int UnserializeEditorState(const IByteChunk& chunk, int startPos);

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

  int rememberedWidth = 0;
  int rememberedHeight = 0;
  float rememberedScale = 0.f;

protected:
  /** Deletes the open graphics object after remembering its size. */
  void CloseGraphics();

  IGraphics* mGraphics = nullptr;
};

} // namespace igraphics
} // namespace iplug
