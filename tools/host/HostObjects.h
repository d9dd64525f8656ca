#pragma once

// The host's own VST3 objects, for the code that uses several of them.

#include "ComponentHandler.h"
#include "HostApplication.h"
#include "HostObject.h"
#include "MemoryStream.h"
#include "ParameterChanges.h"
#include "RunLoop.h"
