#pragma once

namespace iplug
{
namespace igraphics
{
class IGraphics;
class IGEditorDelegate;
} // namespace igraphics
} // namespace iplug

/** Creates the editor's graphics object each time the editor opens (user-interface thread). */
iplug::igraphics::IGraphics* MakeGraphics(iplug::igraphics::IGEditorDelegate& delegate);

/** Fills a new graphics object with the editor's controls (user-interface thread). */
void LayoutControls(iplug::igraphics::IGraphics* pGraphics);
