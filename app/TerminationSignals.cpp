/*
 * Turns SIGTERM and SIGINT into either a call inside Qt's event loop or an immediate exit. In the
 * first mode the handler only writes the signal's number to a pipe, whose notifier runs drain and
 * then the callback. The pipe and the chosen mode are shared by the whole process, which lets
 * Reclaim reinstall the same handlers.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

enum class Taken { No, ThroughPipe, AtOnce };

int pipeFds[2] = {-1, -1};
Taken taken = Taken::No;

extern "C" void onSignalThroughPipe(int signal)
{
    // write may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

extern "C" void onSignalAtOnce(int signal)
{
    static const char note[] = "pedhost: encerrado por um sinal antes do fim; nada foi gravado pela metade.\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
    ::_exit(SignalExitStatus(signal));
}

void install(Taken how)
{
    struct sigaction action = {};
    action.sa_handler = how == Taken::AtOnce ? onSignalAtOnce : onSignalThroughPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    taken = how;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal))
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and drain's loop ends
    // once the pipe is empty. A later object reuses the same pipe.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe2 failed");
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    install(Taken::ThroughPipe);
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    taken = Taken::No;
}

void TerminationSignals::EndAtOnce() { install(Taken::AtOnce); }

void TerminationSignals::Reclaim()
{
    if (taken != Taken::No)
        install(taken);
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    int signal = 0;
    // Several pending signals collapse into one call with the last number read.
    while (::read(pipeFds[0], &byte, 1) == 1)
        signal = byte;
    if (signal && onSignal_)
        onSignal_(signal);
}
