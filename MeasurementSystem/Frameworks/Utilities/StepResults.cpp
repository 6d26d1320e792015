/*
 * Replaces one record's contents with another's; the self check keeps Clear from wiping the
 * source.
 */
#include "Frameworks/Utilities/StepResults.h"

void StepResults::CopyFrom(const StepResults& other)
{
    if (this == &other)
    {
        return;
    }
    Clear();
    m_document = other.m_document;
    m_readings = other.m_readings;
    m_step = other.m_step;
}
