// Our AAX interface layer: the module's exports.
#pragma once

#include "AAXBase.h"

#define ACFAPI extern "C" ACF_EXPORT ACFRESULT ACFMETHODCALLTYPE

/** The version that ACFGetSDKVersion reports: major in the upper 32 bits, minor in the lower. */
constexpr uint64_t AAX_SDK_VERSION = (uint64_t{1} << 32) | 0;

ACFAPI ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
ACFAPI ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFComponentDefinition** ppComponentDefinition);
ACFAPI ACFGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid, void** ppOut);
ACFAPI ACFCanUnloadNow(IACFUnknown* pUnkHost);
ACFAPI ACFStartup(IACFUnknown* pUnkHost);
ACFAPI ACFShutdown(IACFUnknown* pUnkHost);
ACFAPI ACFGetSDKVersion(acfUInt64* oSDKVersion);
