#pragma once

namespace iplug
{
namespace igraphics
{
class IGraphics;
class IGEditorDelegate;
} // namespace igraphics
} // namespace iplug

/** User-interface thread, at each opening of the editor: a new 997 x 612 graphics object at 60 frames per
 *  second and draw scale 1, owned by the delegate from then on. */
iplug::igraphics::IGraphics* MakeGraphics(iplug::igraphics::IGEditorDelegate& delegate);

/** User-interface thread, once per opening: attaches the editor's controls to `pGraphics`. */
void LayoutControls(iplug::igraphics::IGraphics* pGraphics);
