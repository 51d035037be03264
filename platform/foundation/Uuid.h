#pragma once
#include <string>

namespace foundation {

// A random (version 4) UUID in its canonical 36-character upper-case text form.
std::string makeUuid();

}  // namespace foundation
