#pragma once
// Every commissioning test a kelvane-cli run makes is kept in the session's history (when --history names
// it), with its settings, its numeric results and how it ended, so the commissioning report can list it.

#include "cli/command.h"

namespace kelvane::cli {

// The report's name of a command that is a commissioning test ("Six-step commutation test"); nullptr for the
// others (their records, if any, are kept by the commands themselves).
const char* testKindOf(const std::string& command);

// Adds the run of context's command to its history when the command is a test that sent anything.
void recordTestRun(CommandContext& context, ExitStatus status);

}  // namespace kelvane::cli
