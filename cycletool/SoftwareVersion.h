#ifndef CYCLETOOL_SOFTWAREVERSION_H
#define CYCLETOOL_SOFTWAREVERSION_H

#include <string>

// The cycle tool's version text, without a line end.
class SoftwareVersion
{
public:
    std::string GetVersion() const;
};

#endif
