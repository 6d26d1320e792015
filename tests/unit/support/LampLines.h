#ifndef TESTS_UNIT_SUPPORT_LAMPLINES_H
#define TESTS_UNIT_SUPPORT_LAMPLINES_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/BoardWiring.h"

// The pins of port D whose lamp LEDs are lit, in rising order, as a simulated board's line files show
// them ("17 20"): 16 amber analyzer, 17 blue analyzer, 18 blue water, 19 amber water, 20 red water,
// 21 red analyzer.
inline std::string LitLampPins(const std::string& root)
{
    std::vector<int> pins;
    for (const Board::LampLed& led : Board::kLampLeds)
    {
        std::ifstream in(root + "/sys/class/gpio/pio" + std::string(1, static_cast<char>('A' + led.line.port)) +
                         std::to_string(led.line.pin) + "/value");
        const std::string value((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (value == "1\n")
        {
            pins.push_back(led.line.pin);
        }
    }
    std::sort(pins.begin(), pins.end());
    std::string lit;
    for (int pin : pins)
    {
        lit += (lit.empty() ? "" : " ") + std::to_string(pin);
    }
    return lit;
}

#endif
