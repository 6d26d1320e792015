/*
 * Declares a stateless class that builds its text on each call.
 */
#ifndef FRAMEWORKS_UTILITIES_SOFTWAREVERSION_H
#define FRAMEWORKS_UTILITIES_SOFTWAREVERSION_H

#include "Frameworks/Utilities/StdString.h"

// The analyzer's version text.
class SoftwareVersion
{
public:
    StdString GetVersion() const;
};

#endif
