// min (qvo_min in C++), the exported smaller of two ints; fncinpc uses it too.

#include "module/exports.h"

int qvo_min(int a, int b) { return a < b ? a : b; }
