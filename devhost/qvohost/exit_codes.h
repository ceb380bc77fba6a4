// qvohost's exit statuses, and what each means as --help and the manual page
// say it.
#pragma once

namespace qvohost {

inline constexpr int kExitDone = 0;
// A check failed, a value or argument was refused or cut, or input or
// output failed.
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;  // the command line is wrong
// The module could not be loaded, or crashed, exited or overran the
// trial's time limit while it loaded.
inline constexpr int kExitLoad = 3;

// `meaning` is plain text: --help indents its lines after the first under
// it; the manual page fills them into one sentence.
struct ExitStatus {
  int code;
  const char* meaning;
};
inline constexpr ExitStatus kExitStatuses[] = {
    {kExitDone, "done"},
    {kExitRefused,
     "a check failed (check), a value or argument was refused or a result\n"
     "was cut, unless --invalid is warn or ignore (streaming: some line or\n"
     "field failed or was cut, a line of fields was not converted, standard\n"
     "input could not be read, or an argument was refused before any input\n"
     "was read), the results could not be written, or the run failed\n"
     "otherwise (memory ran out, or info or --version found no version\n"
     "routine)"},
    {kExitUsage, "the command line is wrong"},
    {kExitLoad,
     "the module could not be loaded, or crashed, exited or overran the\n"
     "trial's time limit while it loaded"},
};

}  // namespace qvohost
