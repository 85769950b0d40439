// kestxml: the everyday command-line host of libKestXMLDrv.so.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/command_line.hpp"
#include "cli/commands.hpp"
#include "host/failure.hpp"
#include "host/host.hpp"
#include "output/output.hpp"

int main(int argc, char **argv) {
  using namespace kx::tool;
  // What an out-of-memory message names: the file being worked on.
  std::string subject = "kestxml";
  try {
    const Parsed parsed = parseCommandLine(argc, argv);
    switch (parsed.action) {
      case Action::Help:
        Output::show(usageText());
        return kSuccess;
      case Action::Version:
        Output::show("kestxml " KESTXML_VERSION "\n");
        return kSuccess;
      case Action::CompleteWords:
        Output::show(completionWords().c_str());
        return kSuccess;
      case Action::Run:
        // The other actions return above, before a Host is built, so help, version and completion
        // do not depend on one.
        break;
    }
    // Set before the Host and the command, so that running out of memory in either names the file;
    // "-" is shown as "standard input".
    subject = parsed.request.file == "-" ? "standard input" : parsed.request.file;
    const Host host(parsed.request.library);
    runCommand(parsed.request, host);
    return kSuccess;
  } catch (const Failure &failure) {
    // Flushing first puts text already sent to stdout ahead of the message when both streams go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "kestxml: %s\n", failure.what());
    if (failure.status == kUsageError) std::fputs("Try 'kestxml --help'.\n", stderr);
    return failure.status;
  } catch (const std::bad_alloc &) {
    // subject is declared outside the try block so that it is still alive here, and no further
    // string is built for the message.
    std::fprintf(stderr, "kestxml: %s: out of memory\n", subject.c_str());
    return kDocumentError;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "kestxml: %s\n", error.what());
    return kDocumentError;
  }
}
