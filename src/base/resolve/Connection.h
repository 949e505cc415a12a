#pragma once

class QObject;

namespace kestrix {

class Prompter;
class Registry;
class Shell;

// Before a command goes to the network it asks whether the line is up, and
// offers to bring up the user's default connection when it is not.
class ConnectionCheck
{
public:
    ConnectionCheck(Registry &registry, Shell &shell, Prompter &prompter);

    // True when the line state value says a connection is up. Any failure
    // to read it counts as no connection.
    bool IsConnected();

    // Starts the default connection (the registry's "Default" value) with
    // nmcli and returns without waiting for it.
    void DialDefaultConnection(QObject *owner);

    // The check every network command makes: true when connected. Otherwise
    // asks whether to connect now, dials on Yes, and returns false: the
    // command ends and the user runs it again once the line is up.
    bool ConfirmConnected(QObject *owner);

private:
    Registry &m_registry;
    Shell &m_shell;
    Prompter &m_prompter;
};

} // namespace kestrix
