// The structural style sheet of the workbench, from the built-in resources.
#pragma once

namespace sparkbench {

// Installs the sheet for the default screen once, below the theme provider. Throws
// ResourceError when it is missing or does not parse.
void installStyleSheet();

}  // namespace sparkbench
