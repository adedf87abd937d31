/*
 * Runs an external program under a time limit and manages the scratch folder such a run may need.
 * runProgram spawns the program as leader of a new process group, then polls for its exit, a stop
 * request or the deadline; each of these ends in killing the group and reaping the leader.
 * makeScratchFolder and removeFolder are independent of it and work on the path alone.
 */
#include "posix/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& home, int seconds,
                      const volatile std::sig_atomic_t* stop) {
  ProgramRun run;
  if (arguments.empty()) return run;
  std::vector<char*> argv;
  // These pointers borrow from `arguments`, which must stay unchanged until the spawn; the list
  // ends with a null pointer.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The environment as it is, but for HOME.
  std::string homeEntry = "HOME=" + home;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) envp.push_back(*e);
  // homeEntry owns the text envp points to, so it has to live until the spawn.
  envp.push_back(homeEntry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return run;
  // Descriptors 0 to 2 are opened on /dev/null in the child, so it cannot read the caller's input
  // or write into its output.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // A group of its own, led by the program: ended whole, its helpers with it.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means the child's own pid becomes the group id, which is why kill(-pid) reaches the
  // whole group.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return run;
  run.started = true;
  // Ends the group while its leader is still unreaped (its id cannot be
  // taken by another group meanwhile), then reaps the leader.
  auto endGroup = [&](int& status) {
    // Needed after a normal exit too: helpers may still be running when the leader is done.
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  // Wait, a tenth of a second at a time, for as long as allowed.
  for (long waited = 0;; waited += 100) {
    int status = 0;
    siginfo_t info{};
    // WNOWAIT leaves the exited leader unreaped, so its pid stays reserved until endGroup has
    // killed the group.
    const int seen = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    // With WNOHANG, waitid also returns 0 when nothing has exited; si_pid then stays 0.
    if (seen == 0 && info.si_pid == pid) {
      endGroup(status);
      // A death by signal is reported as the shell does: signal 9 gives 137.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      return run;
    }
    if (seen < 0 && errno != EINTR) {
      endGroup(status);
      return run;
    }
    if (stop && *stop) {
      endGroup(status);
      run.interrupted = true;
      return run;
    }
    // `waited` counts naps, not clock time: with 3 seconds the limit is met after thirty naps. The
    // exit check comes first, so a program that has just finished is not reported as timed out.
    if (waited >= 1000L * seconds) {
      endGroup(status);
      run.timedOut = true;
      return run;
    }
    timespec tenth{0, 100000000};
    nanosleep(&tenth, nullptr);
  }
}

std::string makeScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so `pattern` is then
  // the real name.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dominio-mn-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeFolder(const std::string& path) {
  DIR* folder = opendir(path.c_str());
  if (folder) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string inner = path + "/" + name;
      struct stat st{};
      // lstat makes a link to a folder count as a file: the link is removed and its target left
      // alone.
      if (lstat(inner.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeFolder(inner);
      else unlink(inner.c_str());
    }
    closedir(folder);
  }
  // Succeeds only on an empty folder; if an entry could not be removed, the folder stays and no
  // error is reported.
  rmdir(path.c_str());
}
