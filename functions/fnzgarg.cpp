// fnzgarg, the exported argument parser that a host calls to settle a format
// name, width, decimals, handle and alignment from a call's arguments; the
// function routines run the same parser in line (functions/parser.h).

#include "functions/parser.h"
#include "module/exports.h"

int fnzgarg(FNCCALL* call, char* name, int kind, int numeric, int* width, int* decimals,
            void** handle, char* align) {
  return parser::parse(call, name, kind, numeric, width, decimals, handle, align,
                       /*task_seen=*/false);
}
