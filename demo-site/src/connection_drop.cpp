#include "connection_drop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace demo {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// "0100007F:1F90" -> 8080.
int portOf(const std::string& address) {
    size_t colon = address.rfind(':');
    if (colon == std::string::npos) return -1;
    return static_cast<int>(std::strtol(address.c_str() + colon + 1, nullptr, 16));
}

// Inodes of the TCP sockets (IPv4 and IPv6) with the given local and peer ports (any peer port
// for -1).
std::set<unsigned long> socketInodes(int localPort, int remotePort) {
    std::set<unsigned long> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // column headings
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits;
            unsigned long uid = 0, timeout = 0, inode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
                  uid >> timeout >> inode))
                continue;
            if (inode != 0 && portOf(local) == localPort &&
                (remotePort < 0 ? portOf(remote) > 0 : portOf(remote) == remotePort))
                inodes.insert(inode);
        }
    }
    return inodes;
}

}  // namespace

// The HTTP server library hands request handlers no socket, so the connection is found by its
// two ports: the kernel's socket table gives its inode, and the process's descriptor links
// ("socket:[inode]") give the descriptor. Only descriptor links are read on the way, so no other
// thread's descriptor is touched; the one shut down belongs to the calling handler's connection.
namespace {

// Shuts down this process's descriptors of those sockets; the number shut down.
int shutDownSockets(const std::set<unsigned long>& inodes, bool firstOnly) {
    if (inodes.empty()) return 0;
    DirHandle dir(opendir("/proc/self/fd"));
    if (!dir) return 0;
    int count = 0;
    while (dirent* entry = readdir(dir.get())) {
        char target[64];
        ssize_t n = readlinkat(dirfd(dir.get()), entry->d_name, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) != 1 || !inodes.count(inode)) continue;
        ::shutdown(static_cast<int>(std::strtol(entry->d_name, nullptr, 10)), SHUT_RDWR);
        ++count;
        if (firstOnly) break;
    }
    return count;
}

}  // namespace

bool shutDownConnection(int localPort, int remotePort) {
    if (localPort <= 0 || remotePort <= 0) return false;
    return shutDownSockets(socketInodes(localPort, remotePort), /*firstOnly=*/true) > 0;
}

void shutDownConnectionsTo(int localPort) {
    if (localPort <= 0) return;
    (void)shutDownSockets(socketInodes(localPort, -1), /*firstOnly=*/false);
}

}  // namespace demo
