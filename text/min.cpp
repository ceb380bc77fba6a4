#include "host/exports.h"

int qvo_min(int a, int b) { return a < b ? a : b; }
