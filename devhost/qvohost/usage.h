// qvohost --help: the usage line, then the commands, options and exit
// statuses from the tables that define them; the manual page says the rest.
#pragma once

#include <string>

namespace qvohost {

// The --help text; every line fits 80 columns.
std::string usage_text();

}  // namespace qvohost
