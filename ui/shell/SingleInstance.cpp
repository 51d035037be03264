#include "ui/shell/SingleInstance.h"

#include <QLocalSocket>

#include "platform/desktop/InstanceChannel.h"

namespace orvane::ui {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::socketPath() const { return QString::fromStdString(desktop::instanceSocketPath().string()); }

bool SingleInstance::listen() {
  const QString path = socketPath();
  if (server_.listen(path)) return true;
  // A socket left by an instance that died: nobody answers on it, so it can go.
  if (desktop::sendToRunningInstance("", std::chrono::milliseconds(500))) return false;
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // One line per connection; more than a URL's worth without a line break is refused.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64 * 1024) socket->abort();
        return;
      }
      const QString line = QString::fromUtf8(socket->readLine()).chopped(1);
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
      emit received(line);
    });
  }
}

}  // namespace orvane::ui
