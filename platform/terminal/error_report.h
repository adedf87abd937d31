#pragma once
// The error report that ends a run after a failed input or output operation.

#include <string_view>

/// Exit status of a run ended by a failed input or output operation.
constexpr int failedIoExitStatus = 217;

/// Writes the report at the cursor in the colours in force: the failure's
/// message, then `detail` (Italian, may be empty) on a line of its own. Ends
/// the process with status 217; writes nothing once the console output broke.
[[noreturn]] void reportFailure(std::string_view message, std::string_view detail);
