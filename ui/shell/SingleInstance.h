#pragma once
// The listening side of one-instance-per-user: the first orvane listens on the user's
// private socket and hands every line it receives (a URL, a file, or "" to come to the
// front) to the window.
#include <QLocalServer>
#include <QObject>

namespace orvane::ui {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QObject* parent = nullptr);
  // False when another instance listens already (or the socket cannot be made).
  bool listen();
  QString socketPath() const;

 signals:
  void received(const QString& argument);

 private:
  void accept();
  QLocalServer server_;
};

}  // namespace orvane::ui
