// The working procedures the main frame's menu starts, registered by name.
// A menu item whose procedure is not registered stays disabled; each module
// that brings one of them registers it in registerWorkingProcedures().
#pragma once

#include <string>

#include "runtime/thread.h"

void registerProcedure(const std::string& name, runtime::Procedure procedure);
void unregisterProcedure(const std::string& name);
// An empty procedure when `name` is not registered.
runtime::Procedure findProcedure(const std::string& name);

// Registers the program's procedures (BROWSE_NAMES, BROWSE_TM, NAMES, BUGS)
// as their modules join the program.
void registerWorkingProcedures();
