/*
 * Returns the build's VEX_VERSION string; without that macro, compilation stops.
 */
#include "core/version.h"

#ifndef VEX_VERSION
#error "VEX_VERSION must carry the project's version"
#endif

namespace vex {

const char* VersionText() { return VEX_VERSION; }

}  // namespace vex
