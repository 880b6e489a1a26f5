// tessivane-cli: the core without a window, for scripts and for machines with no display.
#include <unistd.h>

#include <iostream>

#include "cli/console.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    tessivane::cli::Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, {}};
    const int status = tessivane::cli::runCli(argc, argv, console);
    std::cout.flush();
    return status;
}
