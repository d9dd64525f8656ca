#pragma once

// An X server of the test's own (Xvfb), for the tests of editor windows; a test skips when there is none.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport
{
/** The display number is the one Xvfb picks and reports. */
class Xvfb
{
public:
  /** `screen` is Xvfb's WIDTHxHEIGHTxDEPTH; `withoutExtension`, when given, names an extension the server
   *  leaves out, as some servers do. */
  explicit Xvfb(const std::string& screen = "2200x1400x24", const std::string& withoutExtension = "")
  {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0)
      return;
    const std::string fd = std::to_string(fds[1]);
    mPid = fork();
    if (mPid == 0)
    {
      // The server goes with the test, however the test ends, and keeps off the test's output.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
      std::vector<const char*> args = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                       "-nolisten", "tcp", "-noreset"};
      if (!withoutExtension.empty())
        args.insert(args.end(), {"-extension", withoutExtension.c_str()});
      args.push_back(nullptr);
      execv("/usr/bin/Xvfb", const_cast<char* const*>(args.data()));
      _exit(127);
    }
    if (mPid < 0)
    {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0)
    {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty())
      mName = ":" + number;
  }
  ~Xvfb()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Ok() const { return !mName.empty(); }
  const std::string& Name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
};

} // namespace testsupport
