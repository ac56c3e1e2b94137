/*
 * Runs the kelvane-cli binary as a child process for tests. Its inputs go to files in a single
 * temporary folder kept for the whole process, and stdin, stdout and stderr are redirected to
 * files. finish waits for the child and reads those files back into a CliRun, and the destructor
 * kills and reaps a child that finish never collected.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kelvane::cli::process_test {

namespace {
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path tempFolder() {
  // The folder is created on first use and kept for the process; mkdtemp fills in the XXXXXX to
  // make the folder's name unique.
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-cli-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return std::filesystem::path(pattern);
  }();
  return folder;
}
}  // namespace

std::string writeTempFile(const std::string& name, const std::string& text) {
  const auto path = tempFolder() / name;
  // The temporary stream is closed before the path is returned, so the text is on disk before a
  // child opens it; an existing file of that name is truncated.
  std::ofstream(path) << text;
  return path.string();
}

RunningCli::RunningCli(const std::vector<std::string>& arguments, const std::string& deviceFile,
                       const std::string& input, bool readerGone) {
  static int runs = 0;
  // The pid plus a running count gives each run its own in, out and err files.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++runs);
  const std::string inPath = writeTempFile("in-" + tag, input);
  m_outPath = (tempFolder() / ("out-" + tag)).string();
  m_errPath = (tempFolder() / ("err-" + tag)).string();

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
  int pipeEnds[2] = {-1, -1};
  // With readerGone, the child's stdout is a pipe whose read end is already closed, so its writes
  // fail with a broken pipe and the out file stays empty.
  if (readerGone) {
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    ::close(pipeEnds[0]);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  std::vector<std::string> args{KELVANE_CLI_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  // Any inherited VEXALINK_DEVICES is dropped and one naming deviceFile is added, so the child
  // never sees the caller's own setting.
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind("VEXALINK_DEVICES=", 0) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("VEXALINK_DEVICES=" + deviceFile);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, KELVANE_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end; the child keeps its own copy through dup2.
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  if (rc != 0) throw std::runtime_error("cannot start kelvane-cli");
  m_pid = pid;
}

RunningCli::~RunningCli() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

void RunningCli::interrupt() {
  signal(SIGINT);
}

void RunningCli::signal(int number) {
  if (m_pid > 0) ::kill(m_pid, number);
}

CliRun RunningCli::finish() {
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  CliRun run;
  // A child killed by a signal reports 128 plus the signal number, as a shell does, so SIGINT (2)
  // gives 130.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readAll(m_outPath);
  run.err = readAll(m_errPath);
  return run;
}

CliRun runCliProcess(const std::vector<std::string>& arguments, const std::string& deviceFile,
                     const std::string& input, int interruptAfterMs) {
  RunningCli program(arguments, deviceFile, input);
  // Zero or a negative delay means the run goes to its end.
  if (interruptAfterMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
    program.interrupt();
  }
  return program.finish();
}

}  // namespace kelvane::cli::process_test
