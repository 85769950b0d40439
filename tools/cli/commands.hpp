// The tool's commands, on whichever record the request names.
#pragma once

#include "cli/command_line.hpp"
#include "host/host.hpp"

namespace kx::tool {

// Writes the result to the request's output; throws a Failure otherwise.
void runCommand(const Request &request, const Host &host);

}  // namespace kx::tool
