#pragma once

namespace demo {

// Shuts down, in both directions, this process's TCP socket whose local port is localPort and
// whose peer port is remotePort (the server side of one accepted connection), so that the peer
// sees the connection closed without an answer. False when no such socket is open.
bool shutDownConnection(int localPort, int remotePort);

// Shuts down every connection that this process accepted on localPort (the server side of each
// connected socket), so that workers waiting on idle kept-alive connections end at once.
void shutDownConnectionsTo(int localPort);

}  // namespace demo
