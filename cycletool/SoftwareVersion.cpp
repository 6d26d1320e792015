#include "cycletool/SoftwareVersion.h"

namespace
{
const int kVersion[] = {0, 1, 4, 47};
}

std::string SoftwareVersion::GetVersion() const
{
    std::string text;
    for (int part : kVersion)
    {
        if (!text.empty())
        {
            text += ".";
        }
        text += std::to_string(part);
    }
    return text;
}
