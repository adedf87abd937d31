#include "tests/pty_session.h"

// The core's tests run without the interactive program.
#ifndef PROGRAM_PATH
#define PROGRAM_PATH ""
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace {

std::vector<std::string> baseEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_CTYPE=C.UTF-8", "HOME=/tmp"};
  // A sanitizer build passes its settings on to the program under test.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
#ifdef DOMINIO_SANITIZE
  // With no session bus named, the D-Bus library that SDL loads forks to
  // start one. A fork during the leak check at the end inherits the
  // sanitizer's allocator locked and hangs in the child, holding the output.
  // A desktop names its bus; here the name leads nowhere and SDL goes on
  // without D-Bus, as it does when no bus can be started.
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dbus-session");
#endif
  for (const std::string& e : extra) {
    std::string name = e.substr(0, e.find('='));
    std::erase_if(env, [&](const std::string& old) { return old.rfind(name + "=", 0) == 0; });
    env.push_back(e);
  }
  return env;
}

[[noreturn]] void execProgram(const std::string& folder, const std::vector<std::string>& env,
                              const char* program = PROGRAM_PATH) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), nullptr};
  execve(program, argv, envp.data());
  _exit(127);
}

/// A copy of the program that any user can run: the build folder may lie
/// where only its owner may enter (a 0700 home or temporary folder).
const std::string& programForAnyUser() {
  static const std::string path = [] {
    std::string folder = makeFolderForAnyUser();
    chmod(folder.c_str(), 0755);
    std::string copy = folder + "/dominio-mn";
    if (std::system(("cp '" PROGRAM_PATH "' '" + copy + "'").c_str()) != 0) ADD_FAILURE() << "cannot copy the program";
    static std::string toRemove = folder;
    std::atexit([] { std::system(("rm -rf '" + toRemove + "'").c_str()); });
    return copy;
  }();
  return path;
}

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

using Clock = std::chrono::steady_clock;

}  // namespace

void endWithTheTest() {
  // Whatever way the test ends, a failed assertion included, this child ends with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

namespace {

int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

/// Reads what is available within `timeoutMs`; false once the terminal closed.
bool readSome(ProgramRun& run, int timeoutMs) {
  pollfd p{run.master, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return r == 0;
  char buffer[4096];
  ssize_t n = read(run.master, buffer, sizeof buffer);
  if (n <= 0) return n < 0 && errno == EINTR;
  run.output.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

std::string makeFolderForAnyUser() {
  // Under /tmp, whatever TMPDIR says: a TMPDIR may be closed to other users.
  std::string pattern = "/tmp/dominio-shared-XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  chmod(pattern.c_str(), 0777);
  return pattern;
}

std::string makeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dominio-test-XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

void writeFile(const std::string& folder, const std::string& name, std::string_view bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun startProgram(const std::string& folder, const std::vector<std::string>& env,
                        const std::string& outputFile) {
  ProgramRun run;
  winsize size{24, 80, 0, 0};
  std::vector<std::string> environment = baseEnvironment(env);
  if (openpty(&run.master, &run.slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  int report[2];
  if (pipe(report) != 0) ADD_FAILURE() << "pipe failed";
  // A keeper leads the terminal's session like a shell, so that the end of
  // the program does not hang the terminal up before its modes are read.
  run.keeper = fork();
  if (run.keeper == 0) {
    endWithTheTest();
    close(run.master);
    close(report[0]);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP}) signal(sig, SIG_IGN);
    if (login_tty(run.slave) != 0) _exit(125);
    signal(SIGTTOU, SIG_IGN);
    pid_t program = fork();
    if (program == 0) {
      // A job of its own in the foreground, as a shell with job control runs it.
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTTOU}) signal(sig, SIG_DFL);
      if (!outputFile.empty()) {
        int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
      }
      execProgram(folder, environment);
    }
    setpgid(program, program);
    tcsetpgrp(STDIN_FILENO, program);
    int status = 0;
    (void)!write(report[1], &program, sizeof program);
    waitpid(program, &status, 0);
    int decoded = decodeStatus(status);
    (void)!write(report[1], &decoded, sizeof decoded);
    for (;;) pause();
  }
  close(report[1]);
  run.statusPipe = report[0];
  if (run.keeper < 0 || read(run.statusPipe, &run.pid, sizeof run.pid) != sizeof run.pid)
    ADD_FAILURE() << "cannot start the program";
  return run;
}

bool waitForOutput(ProgramRun& run, std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t at = run.output.find(text, run.searchFrom);
    if (at != std::string::npos) {
      run.searchFrom = at + text.size();
      return true;
    }
    if (Clock::now() >= deadline || !readSome(run, millisecondsLeft(deadline) > 50 ? 50 : millisecondsLeft(deadline)))
      return run.output.find(text, run.searchFrom) != std::string::npos;
  }
}

void typeKeys(ProgramRun& run, std::string_view keys) {
  if (write(run.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    ADD_FAILURE() << "cannot type";
}

int waitForExit(ProgramRun& run, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (run.status < 0 && Clock::now() < deadline) {
    readSome(run, 0);
    pollfd p{run.statusPipe, POLLIN, 0};
    if (poll(&p, 1, 20) == 1 && read(run.statusPipe, &run.status, sizeof run.status) != sizeof run.status) break;
  }
  if (run.status < 0) kill(run.pid, SIGKILL);
  // The rest of the output: whatever arrives before the terminal falls quiet.
  for (size_t before = ~size_t{0}; before != run.output.size();) {
    before = run.output.size();
    readSome(run, 50);
  }
  if (tcgetattr(run.slave, &run.modesAtExit) != 0) ADD_FAILURE() << "cannot read the terminal's modes";
  kill(run.keeper, SIGKILL);
  waitpid(run.keeper, nullptr, 0);
  for (int fd : {run.master, run.slave, run.statusPipe}) close(fd);
  run.master = run.slave = run.statusPipe = -1;
  return run.status;
}

termios terminalModes(const ProgramRun& run) {
  if (run.slave < 0) return run.modesAtExit;
  termios modes{};
  if (tcgetattr(run.slave, &modes) != 0) ADD_FAILURE() << "cannot read the terminal's modes";
  return modes;
}

PipedRun runPiped(const std::string& folder, std::string_view input, const std::vector<std::string>& env,
                  bool asNobody) {
  // The input lives apart from the folder, which may be read-only.
  std::string inputFolder = makeTempFolder();
  std::string inputPath = inputFolder + "/stdin";
  {
    std::ofstream in(inputPath, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!in) ADD_FAILURE() << "cannot write the input";
  }
  const bool dropPrivileges = asNobody && geteuid() == 0;
  const char* program = dropPrivileges ? programForAnyUser().c_str() : PROGRAM_PATH;
  int out[2];
  if (pipe(out) != 0) ADD_FAILURE() << "pipe failed";
  std::vector<std::string> environment = baseEnvironment(env);
  pid_t pid = fork();
  if (pid == 0) {
    endWithTheTest();
    setpgid(0, 0);  // a group of its own: whatever it starts can be stopped with it
    int in = open(inputPath.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    // The numeric ids work whether or not the system names them.
    if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    execProgram(folder, environment, program);
  }
  setpgid(pid, pid);
  close(out[1]);
  PipedRun run;
  int status = 0;
  bool hung = false;
  rusage usage{};
  // The output ends when the program and anything it started have let go of
  // it; a hang or a stray process fails the test instead of stalling it.
  auto deadline = Clock::now() + std::chrono::seconds(90);
  std::optional<Clock::time_point> endedAt;
  char buffer[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    int r = poll(&p, 1, 50);
    if (r > 0) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
      else if (errno != EINTR) break;
    }
    if (!endedAt && wait4(pid, &status, WNOHANG, &usage) == pid) endedAt = Clock::now();
    if (endedAt && Clock::now() - *endedAt > std::chrono::seconds(2)) {
      ADD_FAILURE() << "a process the program started still holds its output:\n" << run.output;
      break;
    }
    if (!endedAt && Clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end:\n" << run.output;
      hung = true;
      break;
    }
  }
  close(out[0]);
  if (hung) kill(-pid, SIGKILL);
  if (!endedAt) wait4(pid, &status, 0, &usage);
  kill(-pid, SIGKILL);  // strays, if any
  run.status = decodeStatus(status);
  run.peakMemoryKb = usage.ru_maxrss;
  unlink(inputPath.c_str());
  rmdir(inputFolder.c_str());
  return run;
}

bool isXvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

VirtualDisplay startVirtualDisplay(int width, int height) {
  VirtualDisplay display;
  int fds[2];
  if (pipe(fds) != 0) return display;
  display.pid = fork();
  if (display.pid == 0) {
    endWithTheTest();
    close(fds[0]);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-screen", "0", screen.c_str(),
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display.name = ":" + number;
  return display;
}

void stopVirtualDisplay(VirtualDisplay& display) {
  if (display.pid <= 0) return;
  kill(display.pid, SIGTERM);
  waitpid(display.pid, nullptr, 0);
  display.pid = -1;
}
