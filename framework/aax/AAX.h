// Our own small stand-in for the AAX SDK: the records, interfaces and module exports that our AAX glue uses.
#pragma once

#include "AAXBase.h"
#include "AAXCollection.h"
#include "AAXEffectGUI.h"
#include "AAXEffectParameters.h"
#include "AAXExports.h"
#include "AAXHostServices.h"
#include "AAXParameters.h"
#include "AAXResults.h"
