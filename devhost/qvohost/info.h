// qvohost info: the blocks a host reads when it loads the module.
#pragma once

#include <cstdio>

#include "devhost/loader.h"

namespace qvohost {

void print_info(const devhost::Module& module, std::FILE* out);

}  // namespace qvohost
