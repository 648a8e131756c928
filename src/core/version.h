#ifndef VEX_CORE_VERSION_H_
#define VEX_CORE_VERSION_H_

namespace vex {

// The program's version, as the build names it ("0.1.0").
const char* VersionText();

}  // namespace vex

#endif  // VEX_CORE_VERSION_H_
