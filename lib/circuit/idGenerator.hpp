// Ids of components, wires, projects and circuits.
#pragma once

#include <string>

namespace sparkbench {

// A random version-4 UUID in its 36-character lower-case form, from the operating system's
// random source; when that source fails, "id-<epoch milliseconds>-<random base-36 digits>".
std::string generateId();

// The fallback form on its own, so it can be tested.
std::string generateFallbackId();

}  // namespace sparkbench
