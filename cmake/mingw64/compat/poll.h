#pragma once

// poll() for the Windows build of code that watches the file descriptors a Linux plug-in registers with its
// host's run loop. Windows plug-ins have no such descriptors (the run loop interface is Linux's), so no
// descriptor is ever ready.

struct pollfd
{
  int fd;
  short events;
  short revents;
};

#define POLLIN 0x0001
#define POLLOUT 0x0004
#define POLLERR 0x0008
#define POLLHUP 0x0010

inline int poll(pollfd* fds, unsigned long count, int /*timeoutMs*/)
{
  for (unsigned long i = 0; i < count; ++i)
    fds[i].revents = 0;
  return 0;
}
