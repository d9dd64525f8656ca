// The editor's side of the VST3 glue: the view a host asks for and the host's part in resizing it.

#include <cstring>

#include "IPlugVST3.h"
#include "IPlugVST3View.h"

namespace iplug
{
// A host that gets no view runs the plug-in without an editor window. The instance has one graphics object, so
// while a view shows it there is no second view.
Steinberg::IPlugView* PLUGIN_API IPlugVST3::createView(Steinberg::FIDString name)
{
  if (!HasUI() || !name || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0)
    return nullptr;
  if (IPlugVST3View::AttachedViewOf(this))
    return nullptr;
  return new IPlugVST3View(*this);
}

bool IPlugVST3::EditorResize(int width, int height)
{
  IPlugVST3View* view = IPlugVST3View::AttachedViewOf(this);
  return view && view->RequestResize(width, height);
}

} // namespace iplug
