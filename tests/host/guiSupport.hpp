// Helpers of the host GUI tests: the shared main-loop pumping under the names these tests use.
#pragma once

#include "tests/support/guiPump.hpp"

namespace sparkbench::test {

using guitest::pumpFor;
using guitest::pumpUntil;

}  // namespace sparkbench::test
