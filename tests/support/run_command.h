// Runs a command as a child process with a given standard input and captures
// its exit code, standard output and standard error. The streams go through
// files in the test's temporary directory, named uniquely per process and run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct Exit {
  int exit_code = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The current environment less QVO_MODULE, plus QVO_MODULE=module_env when
// that is not empty.
inline std::vector<std::string> environment_with_module(const std::string& module_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("QVO_MODULE=", 0) != 0) env.emplace_back(*e);
  }
  if (!module_env.empty()) env.push_back("QVO_MODULE=" + module_env);
  return env;
}

inline std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Files that stand in for the captured streams: standard input read from
// `in` instead of the given input, standard output written to `out` (and not
// captured), for files that fail to read or write, such as "/" or "/dev/full".
struct Redirect {
  std::string in;
  std::string out;
};

inline Exit run_command(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input, std::vector<std::string> env,
                        const Redirect& redirect = {}) {
  static int runs = 0;
  const std::string stem =
      ::testing::TempDir() + "run_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string in_path = stem + ".in";
  const std::string out_path = stem + ".out";
  const std::string err_path = stem + ".err";
  std::ofstream(in_path, std::ios::binary) << input;

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string& in_from = redirect.in.empty() ? in_path : redirect.in;
  const std::string& out_to = redirect.out.empty() ? out_path : redirect.out;
  posix_spawn_file_actions_addopen(&actions, 0, in_from.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Exit run;
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(out_path);
    run.err = slurp(err_path);
  }
  for (const auto& p : {in_path, out_path, err_path}) (void)std::remove(p.c_str());
  return run;
}

}  // namespace testsupport
