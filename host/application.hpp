// Start-up and the life of the program.
#pragma once

namespace sparkbench {

inline constexpr int EXIT_FAILED_TO_RUN = 101;
// The question when the window is closed while work could not be saved.
inline constexpr const char* UNSAVED_WORK_TITLE = "Sparkbench: your work is not saved";

// Builds the application and runs it until its window closes. Returns the exit status: 0 once
// the window has closed, EXIT_FAILED_TO_RUN (with the reason on standard error) when the
// application could not be built or run.
int runApplication();

}  // namespace sparkbench
