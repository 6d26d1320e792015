#ifndef FRAMEWORKS_UTILITIES_DETECTORINFORMATION_H
#define FRAMEWORKS_UTILITIES_DETECTORINFORMATION_H

#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"

// One detector reading and when it was taken.
class DetectorInformation : public XMLData
{
public:
    DetectorInformation() = default;
    DetectorInformation(const DetectorInformation& other) = default;
    ~DetectorInformation() override = default;

    DetectorInformation& operator=(const DetectorInformation& other) = default;

    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }
    TimeInfo GetTime() const { return m_time; }
    void SetTime(const TimeInfo& time) { m_time = time; }

    // Records are never read back from XML.
    bool GetXML() { return false; }

private:
    double m_value = 0.0;  // every maker sets it
    TimeInfo m_time;
};

#endif
