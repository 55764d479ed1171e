// The generator lives in platform so that the preview engine, which may not include the
// framework, draws from the same one.
#pragma once

#include "platform/crandom/qv_crandom.h"
