// Test support: another program sharing a file, run as a forked child, with a
// temporary file both sides open. Parent and child signal each other with single
// bytes over two pipes; the child's function returns its exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace zdbtest {

class OtherProgram {
 public:
  using Body = std::function<int(OtherProgram&)>;

  explicit OtherProgram(const Body& body) {
    if (pipe(toChild_) != 0 || pipe(toParent_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      isChild_ = true;
      int code = 99;
      try {
        code = body(*this);
      } catch (...) {
        code = 98;
      }
      _exit(code);
    }
  }

  ~OtherProgram() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) close(fd);
  }

  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void send(char c) {
    if (write(isChild_ ? toParent_[1] : toChild_[1], &c, 1) != 1) throw std::runtime_error("write");
  }

  // Blocks until the other side sends; 0 if it ended without sending.
  char receive() {
    char c = 0;
    if (read(isChild_ ? toChild_[0] : toParent_[0], &c, 1) != 1) return 0;
    return c;
  }

  // Whether the other side has sent something within the given milliseconds.
  bool hasSentWithin(int milliseconds) {
    pollfd p{isChild_ ? toChild_[0] : toParent_[0], POLLIN, 0};
    return poll(&p, 1, milliseconds) == 1;
  }

  // Parent side: waits for the child to end.
  int exitCode() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int toChild_[2]{-1, -1};
  int toParent_[2]{-1, -1};
  pid_t pid_ = -1;
  bool isChild_ = false;
  bool reaped_ = false;
};

// A fresh empty file in its own temporary directory, removed afterwards.
class TempFile {
 public:
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zdb-locks-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    path_ = (dir_ / "test.dat").string();
    ::close(::open(path_.c_str(), O_CREAT | O_RDWR, 0644));
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }

  const std::string& path() const { return path_; }
  int open(int flags = O_RDWR) const { return ::open(path_.c_str(), flags); }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace zdbtest
