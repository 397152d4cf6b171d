// Built on Linux only: Windows has none of these.
#include <sys/socket.h>
#include <unistd.h>

int OpenSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM, 0);
}
