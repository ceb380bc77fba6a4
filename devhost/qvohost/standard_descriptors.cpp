#include "devhost/qvohost/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qvohost {

bool hold_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The descriptors below are open, so the lowest free number is this one.
    // An O_PATH descriptor can be neither read nor written; "/" is there even
    // in a bare chroot. It is inherited, as the closed descriptor's place.
    if (open("/", O_PATH) < 0) return false;
  }
  return true;
}

}  // namespace qvohost
