#pragma once
// Polls a condition that another thread makes true; a fault shows as a failure after ten seconds,
// not a hang.
#include <chrono>
#include <thread>

template <typename F> bool Eventually(F condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}
