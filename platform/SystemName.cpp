/*
 * Copies two fields of uname(2) into owned strings, which outlive the local buffer.
 */
#include "platform/SystemName.h"

#include <sys/utsname.h>

#include "platform/SystemError.h"

namespace quorvel::platform {

SystemName systemName() {
  struct utsname name {};
  if (::uname(&name) != 0) throwLastSystemError("uname");
  return {name.machine, name.release};
}

}  // namespace quorvel::platform
