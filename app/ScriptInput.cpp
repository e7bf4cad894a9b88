/*
 * Turns a descriptor's bytes into numbered lines on the event loop. readMore appends a chunk to
 * pending_ and pauses the notifier; runNext then hands out one line per turn, and resumes reading
 * only when no whole line is left.
 */
#include "ScriptInput.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <unistd.h>

ScriptInput::ScriptInput(int fd, std::function<void(const std::string&, int)> onLine,
                         std::function<void(const QString&)> onEnd)
    : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)), onLine_(std::move(onLine)),
      onEnd_(std::move(onEnd))
{
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readMore(); });
}

ScriptInput::~ScriptInput() = default;

void ScriptInput::Stop()
{
    stopped_ = true;
    notifier_->setEnabled(false);
}

void ScriptInput::readMore()
{
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Nothing to read yet, or a signal came first: the notifier stays on and will call again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n < 0)
        return finish(QString::fromLocal8Bit(std::strerror(errno)));
    if (n == 0)
        atEnd_ = true;
    else
        pending_.append(buffer, static_cast<size_t>(n));
    notifier_->setEnabled(false); // the lines read run first
    runNext();
}

void ScriptInput::runNext()
{
    if (stopped_)
        return;
    const size_t end = pending_.find('\n');
    if (end == std::string::npos && !atEnd_) {
        notifier_->setEnabled(true);
        return;
    }
    if (end == std::string::npos && pending_.empty())
        return finish({});
    const std::string line = pending_.substr(0, end);
    // At the end of input the last line may lack a newline: "a\nb" gives "a" as 1 and "b" as 2,
    // while "a\n" gives only "a".
    pending_.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    onLine_(line, ++number_);
    if (!stopped_)
        QTimer::singleShot(0, this, [this] { runNext(); });
}

void ScriptInput::finish(const QString& error)
{
    Stop();
    if (onEnd_)
        onEnd_(error);
}
