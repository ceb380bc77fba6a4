#!/usr/bin/env python3
"""Instructions per value of a qvohost stream, split by part.

Reads two callgrind profiles of the same command (written with
--compress-strings=no and --compress-pos=no), one over LONG values and one
over SHORT values, and prints the difference divided by LONG - SHORT: the
cost of one more value, without the start-up. The parts, each counted with
what it calls:
  parse          reading the value's text as a number (parse_number_value)
  name services  the host's services that split, read and resolve the format
                 name and release the handle (svc_xfrname, svc_znamsuf,
                 svc_wzrlchr, svc_xfrdel), and the module's stubs that lead
                 to them
  engine         the conversion service (svc_xfxbpn, and the watch around it)
                 and the module's stub that leads to it
  module         the rest of the module's own code (qvowupif.so)
  qvohost        the rest: reading lines, the runner, writing results

usage: stream_parts.py LONG_PROFILE LONG SHORT_PROFILE SHORT
"""
import sys
from collections import defaultdict

from callgrind_costs import costs

PARSE = ("qvohost::parse_number_value(",)
NAME_SERVICES = ("svc_xfrname", "svc_znamsuf", "svc_wzrlchr", "svc_xfrdel")
NAME_STUBS = ("xfrname", "znamsuf", "wzrlchr", "xfrdel")
ENGINE = ("watched_conversion<", "svc_xfxbpn")
ENGINE_STUBS = ("xfxbpn",)
MODULE = "qvowupif.so"


def read_profile(path):
    """Self cost per (object, function), and the inclusive cost of the calls
    each function makes, keyed by the caller's name."""
    self_cost = defaultdict(int)
    call_cost = defaultdict(int)
    calls_to = defaultdict(lambda: defaultdict(int))
    for c in costs(path):
        if c.is_call:
            call_cost[c.fn] += c.cost
            calls_to[c.fn][c.cfn] += c.cost
        else:
            self_cost[(c.ob, c.fn)] += c.cost
    return self_cost, call_cost, calls_to


def parts(path):
    self_cost, call_cost, calls_to = read_profile(path)
    self_by_fn = defaultdict(int)
    module_by_fn = defaultdict(int)
    for (ob, fn), cost in self_cost.items():
        self_by_fn[fn] += cost
        if MODULE in (ob or ""):
            module_by_fn[fn] += cost

    def inclusive(prefixes, exclude_nested=()):
        names = [fn for fn in self_by_fn if fn.startswith(prefixes) or
                 any(("::" + p) in fn for p in prefixes)]
        total = 0
        for fn in names:
            total += self_by_fn[fn] + call_cost.get(fn, 0)
            # A counted function called from another counted one is in its
            # caller's cost already.
            for callee, cost in calls_to.get(fn, {}).items():
                if callee in names:
                    total -= cost
        return total

    total = sum(self_cost.values())
    module_own = sum(module_by_fn.values())
    name_stubs = sum(c for fn, c in module_by_fn.items() if fn in NAME_STUBS)
    engine_stubs = sum(c for fn, c in module_by_fn.items() if fn in ENGINE_STUBS)
    parse = inclusive(PARSE)
    names = inclusive(NAME_SERVICES) + name_stubs
    engine = inclusive(ENGINE) + engine_stubs
    module = module_own - name_stubs - engine_stubs
    rest = total - parse - names - engine - module
    return {"parse": parse, "name services": names, "engine": engine, "module": module,
            "qvohost": rest, "total": total}


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    long_path, long_n, short_path, short_n = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    a, b = parts(long_path), parts(short_path)
    for key in a:
        print(f"  {key:14} {(a[key] - b[key]) / (long_n - short_n):8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
