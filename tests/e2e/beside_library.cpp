// The library BROKEN_NEEDS_BESIDE needs, built beside it.
extern "C" int beside_answer() { return 42; }
