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

// A hosts file that several programs share: the stock lines, a home
// network's block with several names on a line and a trailing comment, a
// container tool's block between its markers, an indented entry and two
// block-list lines.
inline const QByteArray sharedHosts = "127.0.0.1\tlocalhost\n"
                                      "127.0.1.1\tdebian\n"
                                      "\n"
                                      "# Home network\n"
                                      "192.0.2.10  nas.home.arpa nas\n"
                                      "192.0.2.11 www.example.org www # web server\n"
                                      "    10.20.0.7\tci.corp.example\n"
                                      "\n"
                                      "# Added by Docker Desktop\n"
                                      "127.0.0.1 kubernetes.docker.internal\n"
                                      "# End of section\n"
                                      "\n"
                                      "0.0.0.0 ads.example.net\n"
                                      "0.0.0.0 tracker.example.net\n"
                                      "\n"
                                      "# The following lines are desirable for IPv6 capable hosts\n"
                                      "::1     localhost ip6-localhost ip6-loopback\n"
                                      "ff02::1 ip6-allnodes\n"
                                      "ff02::2 ip6-allrouters\n";

} // namespace kestrix::test
