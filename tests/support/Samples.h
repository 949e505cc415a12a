#pragma once

#include <QByteArray>

namespace kestrix::test {

// Debian's stock /etc/hosts: fields separated by tabs, a comment, an empty
// line, and IPv6 lines naming several hosts.
inline const QByteArray debianStockHosts = "127.0.0.1\tlocalhost\n"
                                           "127.0.1.1\tdebian\n"
                                           "\n"
                                           "# The following lines are desirable for IPv6 capable hosts\n"
                                           "::1     localhost ip6-localhost ip6-loopback\n"
                                           "ff02::1 ip6-allnodes\n"
                                           "ff02::2 ip6-allrouters\n";

} // namespace kestrix::test
