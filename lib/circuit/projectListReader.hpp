// A quick reader of the stored project list in the plain form the program writes itself, straight
// from the text into records without building a JSON value first. Start-up with a large project
// depends on it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "lib/circuit/projects.hpp"

namespace sparkbench {

// The projects of a list in which every element is a project of the current form holding only
// the fields the records have, each at most once, and every value is one this reader takes
// (strings without \u escapes, numbers that fit their kind). The projects are the very ones
// the general reader gives for the same text. Nothing for any other text, even valid text that
// the general reader accepts: the caller then reads it that way, which also decides what
// cannot be read and the errors.
std::optional<std::vector<Project>> readPlainProjectList(std::string_view text);

}  // namespace sparkbench
