/*
 * Forks a child that enters the directory, runs the work and writes its Outcome as raw bytes into
 * a pipe. The parent reads them first and then reaps the child for its exit status and peak
 * memory. Both processes run the same program, so the struct's layout agrees at either end.
 */
#include "bench/child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bench {

namespace {

bool readAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the pipe: the writer went away before all bytes came.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

Measurement measureInChild(const std::string& directory, const std::function<Outcome()>& work) {
  Measurement m;
  int channel[2];
  if (::pipe(channel) != 0) {
    fail(m.outcome, std::string("pipe: ") + std::strerror(errno));
    return m;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    fail(m.outcome, std::string("fork: ") + std::strerror(errno));
    return m;
  }
  if (child == 0) {
    ::close(channel[0]);
    Outcome outcome;
    if (::chdir(directory.c_str()) != 0) {
      fail(outcome, "cannot enter " + directory);
    } else {
      outcome = work();
    }
    writeAll(channel[1], &outcome, sizeof outcome);
    ::_exit(0);
  }
  ::close(channel[1]);
  // This ends even if the child dies early, because the parent has already closed its own copy of
  // the write end.
  const bool received = readAll(channel[0], &m.outcome, sizeof m.outcome);
  ::close(channel[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  m.peakKilobytes = usage.ru_maxrss;
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // An error the child sent stays, since fail keeps the first. The status is the raw wait word:
    // exit code 1 shows as 256.
    fail(m.outcome, "the workload's process ended abnormally (status " + std::to_string(status) + ")");
  }
  return m;
}

}  // namespace bench
