// mirl-server: the browser edition's files and the sync relay.
#include <csignal>
#include <cstdio>
#include <exception>

#include "log.h"
#include "options.h"
#include "server.h"

int main(int argc, char** argv) {
  using namespace mirl::server;
  // A peer that hangs up mid-write is an error code, not a signal that ends the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto parsed = parse_options(argc, argv);
  if (auto* exit = std::get_if<OptionsExit>(&parsed)) {
    std::fputs(exit->text.c_str(), exit->status == 0 ? stdout : stderr);
    return exit->status;
  }
  raise_descriptor_limit();
  try {
    asio::io_context ioc{1};
    Server server(ioc, std::move(std::get<Options>(parsed)));
    server.start(true);
    // Scripts and tests read this line to learn the port.
    std::printf("mirl-server listening on %s\n", server.url().c_str());
    std::fflush(stdout);
    ioc.run();
    log_line("stopped");
  } catch (const std::exception& e) {
    log_line(e.what());
    return 1;
  }
  return 0;
}
