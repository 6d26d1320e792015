#ifndef DRIVERS_GPIO_H
#define DRIVERS_GPIO_H

#include "Frameworks/Utilities/StdString.h"
#include "Platform/BoardWiring.h"

// One board line through the kernel's sysfs GPIO interface (/sys/class/gpio/pio<bank><pin>). Lines
// are named by port 0-3 (banks A-D) and pin 0-31. Failures are printed on stderr (the two-argument
// constructor's pin message on stdout) and reported by the results; nothing is logged.
class GPIO
{
public:
    // Directions, as SetDirection and Configure take them.
    static constexpr int kInput = 0;
    static constexpr int kOutput = 1;
    static constexpr int kInterruptInput = 2;
    // Edges that interrupt an input, as SetEdge and Configure take them.
    static constexpr int kNoEdge = 0;
    static constexpr int kRisingEdge = 1;
    static constexpr int kFallingEdge = 2;
    static constexpr int kBothEdges = 3;
    // Levels, and what GetValue and WaitForEdge give when they have none.
    static constexpr int kLow = 0;
    static constexpr int kHigh = 1;
    static constexpr int kTimedOut = 2;
    static constexpr int kUnreadable = 3;

    GPIO(int port, int pin);
    // Only the test output uses this form; it configures the line as asked.
    GPIO(int port, int pin, int direction, int edge);
    ~GPIO();
    GPIO(const GPIO&) = delete;
    GPIO& operator=(const GPIO&) = delete;

    StdString GetPath() const;
    bool IsExported() const;
    // Makes the line this object's own. A line already exported prints "already used": one that a live
    // object of this program holds is refused; one that nobody holds (a run that ended without releasing
    // it: a kill, a crash) is taken over, as if this object had exported it.
    bool Export();
    bool Unexport();

    bool SetDirection(int direction);
    bool SetEdge(int edge);
    bool Configure(int direction, int edge);

    // kHigh, kLow, or kUnreadable when the line is not exported.
    int GetValue();
    // kHigh, kLow, kTimedOut, or kUnreadable on an error. A negative time-out waits without limit; a stop
    // of the driver waits (Drivers/Delay.h) ends the wait as a time-out.
    int WaitForEdge(int timeoutMs);
    bool SetValue(int value);

    bool IsValid() const { return m_valid; }
    int GetPort() const { return m_port; }
    int GetPin() const { return m_pin; }
    int GetDirection() const { return m_direction; }
    int GetEdge() const { return m_edge; }

private:
    int Number() const { return Board::Line{m_port, m_pin}.Number(); }
    bool CheckLocked() const;

    int m_pin;
    int m_port;
    int m_direction = 0;
    int m_edge = 0;
    bool m_valid = false;
    // A pin number out of range: the object never touches a line.
    bool m_rejected = false;
    // This object exported or took over the line and so owns it within the process.
    bool m_claimed = false;
};

#endif
