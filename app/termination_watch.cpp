/*
 * Carries SIGTERM and SIGINT from the signal handler into the Qt event loop: the handler writes
 * the signal's number to a pipe, a notifier wakes on it, and readSignals emits one
 * terminationRequested per byte.
 */
#include "app/termination_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace tessivane {
namespace {

// The self-pipe: the handler may only write a byte; the event loop reads it.
int pipeEnds[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onSignal(int signalNumber) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    // An open pipe belongs to another watch; this one then keeps a null notifier_, and its
    // destructor leaves pipe and handlers alone.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::readSignals);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
}

TerminationWatch::~TerminationWatch() {
    if (!notifier_) return;
    // The old handlers return before the pipe closes, so that onSignal has no closed descriptor to
    // write to.
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationWatch::readSignals() {
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) emit terminationRequested(byte);
}

}  // namespace tessivane
