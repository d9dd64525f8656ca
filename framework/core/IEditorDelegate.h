#pragma once

#include <memory>
#include <vector>

#include "IParam.h"
#include "IPlugConstants.h"

namespace iplug
{
/** Holds the parameter list and passes parameter events between the plug-in, its host glue and its editor. */
class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;
  virtual ~IEditorDelegate();

  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  /** Called after a parameter's value has been stored; passes the index on to the one-argument hook. */
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);

  /** Announces every parameter, in index order. */
  void OnParamReset(EParamSource source);

  /** After a state restore: every parameter's normalised value goes to the editor's controls. */
  virtual void OnRestoreState();
  /** After the editor has opened: every parameter's value goes to its controls. */
  virtual void OnUIOpen();
  virtual void OnUIClose() {}

  /** Moves the controls bound to a parameter (user-interface thread only). */
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  /** An edit from the editor: begin, values, end. */
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx);
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx);

  /** The editor has a new size and asks the host for a window of `width` by `height` device pixels (user-
   *  interface thread); true when the host agreed. The default has no host to ask. */
  virtual bool EditorResizeFromUI(int width, int height);
  /** The limits of the editor's logical size; false when the delegate sets none (the editor then keeps half
   *  and twice the size it is created with). */
  virtual bool GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const;

protected:
  std::vector<std::unique_ptr<IParam>> mParams;
};

} // namespace iplug
