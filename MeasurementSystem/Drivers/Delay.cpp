#include "Drivers/Delay.h"

#include <cerrno>
#include <ctime>

void Delay(unsigned int ms, bool busy)
{
    if (ms == 0)
    {
        return;
    }
    if (busy)
    {
        const clock_t start = std::clock();
        if (start == static_cast<clock_t>(-1))
        {
            return;
        }
        // Unsigned difference: clock_t wraps after about 72 minutes on the 32-bit board.
        const unsigned long wanted = static_cast<unsigned long>(ms) * (CLOCKS_PER_SEC / 1000);
        for (;;)
        {
            const clock_t now = std::clock();
            if (now == static_cast<clock_t>(-1) ||
                static_cast<unsigned long>(now) - static_cast<unsigned long>(start) >= wanted)
            {
                return;
            }
        }
    }
    struct timespec rest = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}
