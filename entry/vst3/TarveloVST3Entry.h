#pragma once

#include "CPluginFactory.h"

/** The description of the module's one class, built on the first call and unchanged afterwards. */
const Steinberg::PClassInfo2& MakeClassInfo();

/** The class's creation function: a new Tarvelo as its audio-processor interface, holding the one reference,
 *  or null when none could be made. The context is not used. */
Steinberg::FUnknown* createInstance(void* context);

/** The module's factory with one more reference for the caller; a new one after the host released the last. */
extern "C" TARVELO_VST3_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
