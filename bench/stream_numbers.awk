# The numbers streaming.sh and stream_callgrind.sh format, one a line: n of
# them (awk -v n=COUNT), of varied size and sign with three decimals, from a
# fixed seed, so that both scripts measure the same stream.
BEGIN { srand(20261214); for (i = 0; i < n; i++) printf "%.3f\n", (rand() - 0.5) * 2e6 }
