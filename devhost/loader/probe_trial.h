// The trial process's side of a load on trial (probe.h). It loads the module
// as Module does, so it sits above the loader, which runs the trial only
// through probe_load().
#pragma once

namespace devhost {

// Loads the module on standard input into a host of its own, asks for its
// version record and reports on standard output for probe_load(); then ends
// the process, with 0 once the report is sent. What the module prints on
// standard output is dropped. The trial is killed when the thread that
// started it ends.
[[noreturn]] void run_probe();

}  // namespace devhost
