#include "functions/parser.h"
#include "host/exports.h"

int fnzgarg(FNCCALL* call, char* name, int kind, int numeric, int* width, int* decimals,
            void** handle, char* align) {
  return parser::parse(call, name, kind, numeric, width, decimals, handle, align,
                       /*task_seen=*/false);
}
