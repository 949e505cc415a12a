#pragma once

#include <QString>

namespace kestrix {

// Cuts what the user typed (a server name, a URL, an address) down to the
// server it names: blanks and tabs at both ends go, then a leading scheme
// ("https://"), a user part ending in "@", everything from the first "/", "?"
// or "#", a port after the host's ":", and the dot (or dots) that end a fully
// qualified name. An IPv6 address stays whole, with the brackets of a URL
// taken off. The case of the name stays as typed. A name it gives is cut to
// itself again. A name with letters beyond ASCII is given in its ASCII
// (IDNA) form, as DNS and the hosts file know it.
QString ServerNameOf(const QString &line);

} // namespace kestrix
