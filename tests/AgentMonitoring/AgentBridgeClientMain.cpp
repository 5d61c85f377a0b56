// A stand-alone client of the agent socket for tests that need another process (for
// instance one running under another user id): writes standard input to the socket
// named by the first argument, then closes. Exits 0 when every byte was written, 10 when
// the server closed the connection before that, 11 when it could not connect at all.
#include "AgentBridgeTestClient.h"

#include <QFile>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return 2;
    }
    const QByteArray bytes = input.readAll();
    vellomark::test::AgentBridgeTestConnection connection;
    if (!connection.connectTo(QString::fromLocal8Bit(argv[1]))) {
        return 11;
    }
    return connection.write(bytes) ? 0 : 10;
}
