#pragma once

#include <QString>

namespace kestrix {

// Where a name server answers: the resolver asks it, and the connection
// facts check that there is a route to it.
struct NameServer
{
    QString address; // as the program formats it
    quint16 port = 53;
};

} // namespace kestrix
