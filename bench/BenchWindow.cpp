/*
 * Fills the temporary system and program directories the main window starts from, and builds the
 * faked machine services it is handed.
 */
#include "BenchWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrix::bench {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes were written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool WindowDirs::linkHosts(const QString &file)
{
    // The target is made absolute so that the link still resolves after enter() changes the
    // current directory.
    return QFile::link(QFileInfo(file).absoluteFilePath(), system.filePath(QStringLiteral("hosts")));
}

bool WindowDirs::writeHosts(const QByteArray &text)
{
    return writeFile(system.filePath(QStringLiteral("hosts")), text);
}

bool WindowDirs::writeProgramFile(const QString &name, const QByteArray &text)
{
    return writeFile(program.filePath(name), text);
}

void WindowDirs::enter() const
{
    qputenv("windir", system.path().toLocal8Bit());
    QDir::setCurrent(program.path());
}

FakeMachine::FakeMachine()
{
    registry.setValue(RegRoot::LocalMachine,
                      QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"),
                      QStringLiteral("Remote Connection"), REG_BINARY, QByteArray("\x01\0\0\0", 4));
}

frmMainServices FakeMachine::services(SingleInstance *instance,
                                      frmMainServices::ResolverFactory createResolver)
{
    // The services point at this object's members, so the FakeMachine must outlive them and the
    // window built from them.
    return {&prompter, &tray, instance, &shell, std::move(createResolver), &registry};
}

} // namespace kestrix::bench
