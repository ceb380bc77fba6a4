#!/usr/bin/env python3
"""Splits the instructions of a callgrind profile by who spent them.

Reads one callgrind output file written with --compress-strings=no and
--compress-pos=no, and prints, divided by the number of calls made:
  module own    instructions executed in the module's object (its routines,
                its service stubs and its PLT entries)
  module libc   instructions of C library routines that module code called
                directly (memcpy, memset, memchr, ...)
  host          the rest: the host's services and what they call
  total         every instruction collected

With --routines, the module's own instructions are also listed by routine.

usage: callgrind_summary.py [--routines] PROFILE CALLS [MODULE_OBJECT_SUBSTRING]
"""
import sys
from collections import defaultdict

from callgrind_costs import costs


def parse(path, module):
    self_by_object = defaultdict(int)
    module_by_routine = defaultdict(int)
    module_libc = 0
    total = 0
    for c in costs(path):
        if c.is_call:
            callee = c.cob if c.cob is not None else c.ob
            if module in (c.ob or "") and module not in (callee or "") and "libc" in callee:
                module_libc += c.cost
        else:
            self_by_object[c.ob] += c.cost
            if module in (c.ob or ""):
                module_by_routine[c.fn] += c.cost
            total += c.cost
    return self_by_object, module_by_routine, module_libc, total


def main():
    args = sys.argv[1:]
    routines = "--routines" in args
    args = [a for a in args if a != "--routines"]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    path, calls = args[0], int(args[1])
    module = args[2] if len(args) > 2 else "qvowupif.so"
    self_by_object, module_by_routine, module_libc, total = parse(path, module)
    own = sum(c for o, c in self_by_object.items() if module in (o or ""))
    host = total - own - module_libc
    print(f"  module own   {own / calls:9.1f}")
    print(f"  module libc  {module_libc / calls:9.1f}")
    print(f"  host         {host / calls:9.1f}")
    print(f"  total        {total / calls:9.1f}")
    if routines:
        for name, cost in sorted(module_by_routine.items(), key=lambda kv: -kv[1]):
            if cost >= calls:
                print(f"    {cost / calls:9.1f}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
