#pragma once

#include <QTcpServer>

namespace shelvar::test {

// A loopback port nothing listens on (it was free a moment ago): a server
// that is down, or a port for a server a test starts.
inline quint16 freeLoopbackPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace shelvar::test
