// A listener for tests that must run under another user id. Usage: the number of an
// inherited, bound AF_UNIX stream socket. It listens, prints "ready", then for every
// connection prints the number of bytes it carried; it ends when its standard input closes.

#include "HookTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    const int listening = std::atoi(argv[1]);
    if (::listen(listening, 16) != 0) {
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {listening, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            continue;
        }
        if (watched[1].revents != 0) {
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection >= 0) {
                const auto bytes = vellomark::agenthook::test::readToEnd(connection);
                ::close(connection);
                std::printf("%zu\n", bytes.size());
                std::fflush(stdout);
            }
            continue;
        }
        if (watched[0].revents != 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) {
                return 0;
            }
        }
    }
}
