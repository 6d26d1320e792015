#ifndef DRIVERS_GPIO_H
#define DRIVERS_GPIO_H

#include "Frameworks/Utilities/StdString.h"

// One board line through the kernel's sysfs GPIO interface (/sys/class/gpio/pio<bank><pin>). Lines
// are named by port 0-3 (banks A-D) and pin 0-31. Failures are printed on stderr (the two-argument
// constructor's pin message on stdout) and reported by the results; nothing is logged.
class GPIO
{
public:
    GPIO(int port, int pin);
    // Only the test output uses this form; it configures the line as asked.
    GPIO(int port, int pin, int direction, int edge);
    ~GPIO();
    GPIO(const GPIO&) = delete;
    GPIO& operator=(const GPIO&) = delete;

    StdString GetPath() const;
    bool IsExported() const;
    bool Export();
    bool Unexport();

    // direction: 0 input, 1 output, 2 input with edge interrupt; edge: 0 none, 1 rising, 2 falling, 3 both.
    bool SetDirection(int direction);
    bool SetEdge(int edge);
    bool Configure(int direction, int edge);

    // 1 high, 0 low, 3 not exported.
    int GetValue();
    // 1 high, 0 low, 2 time-out, 3 error.
    int WaitForEdge(int timeoutMs);
    bool SetValue(int value);

    bool IsValid() const { return m_valid; }
    int GetPort() const { return m_port; }
    int GetPin() const { return m_pin; }
    int GetDirection() const { return m_direction; }
    int GetEdge() const { return m_edge; }

private:
    int Number() const { return m_port * 32 + m_pin; }
    bool CheckLocked() const;

    int m_pin;
    int m_port;
    int m_direction = 0;
    int m_edge = 0;
    bool m_valid = false;
    // A pin number out of range: the object never touches a line.
    bool m_rejected = false;
    // This object exported the line and so owns it within the process.
    bool m_claimed = false;
};

#endif
