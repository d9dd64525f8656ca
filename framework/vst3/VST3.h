#pragma once

#include "VST3Base.h"
#include "VST3Component.h"
#include "VST3Controller.h"
#include "VST3Factory.h"
#include "VST3Linux.h"
#include "VST3Processor.h"
