#ifndef TESTS_UNIT_SUPPORT_LAMPLINES_H
#define TESTS_UNIT_SUPPORT_LAMPLINES_H

#include <fstream>
#include <iterator>
#include <string>

// The pins of port D whose lamp LEDs are lit, as a simulated board's line files show them ("17 20"):
// 16 amber analyzer, 17 blue analyzer, 18 blue water, 19 amber water, 20 red water, 21 red analyzer.
inline std::string LitLampPins(const std::string& root)
{
    std::string lit;
    for (int pin = 16; pin <= 21; ++pin)
    {
        std::ifstream in(root + "/sys/class/gpio/pioD" + std::to_string(pin) + "/value");
        const std::string value((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (value == "1\n")
        {
            lit += (lit.empty() ? "" : " ") + std::to_string(pin);
        }
    }
    return lit;
}

#endif
