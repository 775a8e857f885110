#include "log.h"

#include <unistd.h>

#include <string>

namespace mirl::server {

void log_line(std::string_view text) {
  std::string line = "mirl-server: ";
  line.append(text);
  line += '\n';
  // One write per line, so lines of several processes sharing a log never interleave.
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace mirl::server
