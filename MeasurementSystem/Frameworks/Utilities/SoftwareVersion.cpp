#include "Frameworks/Utilities/SoftwareVersion.h"

namespace
{
constexpr int kVersion[] = {0, 2, 1, 19};
}

StdString SoftwareVersion::GetVersion() const
{
    StdString version;
    for (int number : kVersion)
    {
        if (!version.IsEmpty())
        {
            version += '.';
        }
        StdString text;
        version += text.FromInt(number);
    }
    return version;
}
