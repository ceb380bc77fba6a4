"""The cost lines of a callgrind profile, for the scripts that split it.

Reads one callgrind output file written with --compress-strings=no and
--compress-pos=no and yields, for each line that carries a cost, a Cost:
the object and function it is spent in, whether it is the inclusive cost of
a call that function makes, and then the called object (None: the same
object) and function. fl=, fi=, fe=, cfi=, cfl= and header lines only set
context.
"""
from collections import namedtuple

Cost = namedtuple("Cost", "ob fn is_call cob cfn cost")


def costs(path):
    ob = fn = cob = cfn = None
    pending_call = False
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line:
                continue
            if line.startswith("ob="):
                ob = line[3:]
            elif line.startswith("fn="):
                fn = line[3:]
            elif line.startswith("cob="):
                cob = line[4:]
            elif line.startswith("cfn="):
                cfn = line[4:]
            elif line.startswith("calls="):
                pending_call = True
            elif line[0].isdigit() or line[0] in "+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                cost = int(parts[1])
                if pending_call:
                    yield Cost(ob, fn, True, cob, cfn, cost)
                    pending_call = False
                    cob = None
                else:
                    yield Cost(ob, fn, False, None, None, cost)
