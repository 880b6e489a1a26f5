// TerminationWatch: SIGTERM and SIGINT as an event of the event loop, so that the program ends as
// by Exit (windows closed, temporary files removed) instead of dying where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessivane {

class TerminationWatch : public QObject {
    Q_OBJECT
  public:
    // Catches both signals from here on; one watch at a time.
    explicit TerminationWatch(QObject* parent = nullptr);
    // Puts the handlers that were there before back.
    ~TerminationWatch() override;

  signals:
    void terminationRequested(int signalNumber);

  private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tessivane
