#ifndef PLATFORM_SIMULATION_SIMULATIONTEXT_H
#define PLATFORM_SIMULATION_SIMULATIONTEXT_H

#include <cstdint>
#include <string>

// Texts of the simulated instrument: its journal lines, and the numbers written to its attributes read
// as the kernel reads them.
namespace SimulationText
{
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Without blanks, tabs and line ends at either end.
std::string Trimmed(const std::string& text);

// kstrtoul: decimal digits only (blanks around them allowed), at most 32 bits.
bool ParseUnsigned(const std::string& text, uint64_t& value);
// kstrtol: an optional sign and decimal digits.
bool ParseSigned(const std::string& text, long& value);
// One to nine decimal digits, as the names of lines, channels and inputs carry them.
bool IsDecimal(const std::string& text);
// kstrtouint on an export or unexport store: digits with at most one trailing newline.
bool ParseIndex(const std::string& text, int& value);
}  // namespace SimulationText

#endif
