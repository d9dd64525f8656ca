#include "TarveloEditor.h"

#include "IGEditorDelegate.h"

// The bitmap editor is not part of this build yet: no graphics object is made, so no editor opens.
iplug::igraphics::IGraphics* MakeGraphics(iplug::igraphics::IGEditorDelegate&) { return nullptr; }

void LayoutControls(iplug::igraphics::IGraphics*) {}
