/*
 * Turns the text items of one step into typed fields through a ConfigurationReader. Reading goes
 * on past a bad key, and the verdict on all keys is asked for once at the end. The step name is
 * resolved to its position in StepNames, so "Mixing" gives index 14.
 */
#include "Frameworks/Configuration/MeasurementStep.h"

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/StepNames.h"

bool MeasurementStep::ReadItems(const ItemInfoContainer* items, const StdString& file)
{
    if (items == nullptr)
    {
        return false;
    }
    const ItemInfoElement* step = items->GetItem("Step");
    ConfigurationReader reader(items, "MEASUREMENT_STEP", "MeasurementStep::ReadItems", Controller::MeasurementEngine);
    reader.SetElementName(step == nullptr ? StdString() : step->GetValue());
    reader.SetFile(file);

    StdString stepName;
    if (reader.ReadText("Step", stepName))
    {
        // Exact match: a name in another letter case is a different, unknown step.
        m_stepIndex = -1;
        for (int i = 0; i < kMeasurementStepCount; ++i)
        {
            if (stepName == StepNames[i])
            {
                m_stepIndex = i;
                break;
            }
        }
    }
    reader.ReadInt("Duration", m_duration);
    reader.ReadBool("LED On", m_ledOn);
    reader.ReadBool("Stirring On", m_stirringOn);
    reader.ReadBool("Sample Valve On", m_sampleValveOn);
    reader.ReadBool("ADC Monitor On", m_adcMonitorOn);
    reader.ReadBool("Find Start Position", m_findStartPosition);
    // The reader fills a double, so a local takes the value and the float field changes only on
    // success.
    double angle = 0.0;
    if (reader.ReadDouble("Motor Angle", angle))
    {
        m_motorAngle = static_cast<float>(angle);
    }
    int speed = 0;
    if (reader.ReadInt("Motor Speed", speed))
    {
        m_motorSpeed = static_cast<unsigned int>(speed);
    }
    // An unmatched step name is not a missing key: the index is then -1 and the result can still
    // be true. StepDefinition::Build avoids this by reading only definitions stored under a known
    // name.
    return reader.IsComplete();
}
