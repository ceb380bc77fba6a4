// Makes N calls of one call path, for instruction counts under callgrind.
//
// usage: call_driver PATH N [module|direct]
//   PATH is put_number, put_hex, read_number or read_hex. QVO_MODULE overrides
//   the module's path. The direct path runs inside bench_direct_call, so that
//   --toggle-collect can single it out as it does the module's routines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/call_paths.h"

extern "C" __attribute__((noinline)) int bench_direct_call(bench::CallPaths* paths,
                                                           bench::Path path) {
  return paths->direct_call(path);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATH N [module|direct]\n", argv[0]);
    return 2;
  }
  const auto path = bench::path_from_key(argv[1]);
  const long n = std::strtol(argv[2], nullptr, 10);
  const bool direct = argc > 3 && std::strcmp(argv[3], "direct") == 0;
  if (!path || n <= 0) {
    std::fprintf(stderr, "unknown path %s or bad count %s\n", argv[1], argv[2]);
    return 2;
  }
  bench::CallPaths paths(std::getenv("QVO_MODULE"));
  int failed = 0;
  for (long i = 0; i < n; ++i) {
    const int rc = direct ? bench_direct_call(&paths, *path) : paths.module_call(*path);
    failed += rc != 0 ? 1 : 0;
  }
  if (failed != 0) {
    std::fprintf(stderr, "%d of %ld calls failed\n", failed, n);
    return 1;
  }
  return 0;
}
