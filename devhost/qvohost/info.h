// qvohost info: the blocks a host reads when it loads the module.
#pragma once

#include <ostream>

#include "devhost/loader/loader.h"

namespace qvohost {

void print_info(const devhost::Module& module, std::ostream& out);

}  // namespace qvohost
