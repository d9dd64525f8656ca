/*
 * Holds one heap IParam per declared parameter and supplies default hooks. The announcing calls
 * fan out over every index, and the editor-facing calls do nothing, so a subclass with an editor
 * overrides them.
 */
#include "IEditorDelegate.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
{
  // A negative count gives an empty list; each new IParam keeps its constructor's defaults until
  // the plug-in initialises it.
  mParams.reserve(nParams > 0 ? static_cast<size_t>(nParams) : 0u);
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  // An out-of-range index, negative ones included, yields null.
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource /*source*/, int /*sampleOffset*/)
{
  OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamChange(int /*paramIdx*/) {}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, source);
}

void IEditorDelegate::OnRestoreState()
{
  // Values go in normalised form with the flag set to true, so the receiving controls need no
  // knowledge of the range.
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
}

void IEditorDelegate::OnUIOpen()
{
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
}

void IEditorDelegate::SendParameterValueFromDelegate(int, double, bool) {}
void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int) {}
void IEditorDelegate::SendParameterValueFromUI(int, double) {}
void IEditorDelegate::EndInformHostOfParamChangeFromUI(int) {}
bool IEditorDelegate::EditorResizeFromUI(int, int) { return false; }
bool IEditorDelegate::GetEditorSizeLimits(int&, int&, int&, int&) const { return false; }

} // namespace iplug
