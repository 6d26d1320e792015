/*
 * Owns a private copy of one step's results and writes it as CSV, one row per detector reading.
 * SetStepResults makes that copy, and the copy constructor goes through it too, so a clone never
 * shares the record with its source. The rows follow the column order of the header.
 */
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"

#include <climits>
#include <cmath>

#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Messaging/CsvRow.h"

namespace
{
// Cut toward zero; a value beyond an int is held at its limit rather than left undefined.
int TruncateToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, where its conversion is
    // undefined.
    if (std::isnan(value))
    {
        return 0;
    }
    // So 3000000000.0 gives 2147483647, while -2.7 passes both limits and becomes -2.
    if (value >= static_cast<double>(INT_MAX))
    {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN))
    {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
}  // namespace

MeasurementStepDataMessage::MeasurementStepDataMessage()
{
    m_dataType = MEASUREMENT_STEP_DATA_MESSAGE;
}

// Written out because a unique_ptr cannot be copied: the base copies the message fields, then the
// record is duplicated.
MeasurementStepDataMessage::MeasurementStepDataMessage(const MeasurementStepDataMessage& other)
    : CloneableMessage(other)
{
    SetStepResults(other.m_stepResults.get());
}

// The caller keeps ownership of results; null drops the record held so far.
void MeasurementStepDataMessage::SetStepResults(const StepResults* results)
{
    // Its own record: deleting first would leave nothing to copy.
    if (results != nullptr && results == m_stepResults.get())
    {
        return;
    }
    m_stepResults.reset();
    if (results != nullptr)
    {
        m_stepResults = std::make_unique<StepResults>();
        m_stepResults->CopyFrom(*results);
    }
}

StdString MeasurementStepDataMessage::GetCSVHeader() const
{
    return CsvRow()
        .Add("Text Date / Time")
        .Add("Xcel Time")
        .Add("Sample")
        .Add("Text Step Description")
        .Add("Step Index")
        .Add("Sample Index")
        .Add("Motor Angle")
        .Add("Motor Speed")
        .Add("Seconds")
        .Add("Nano Seconds")
        .AddVersionColumn()
        .ToString();
}

StdString MeasurementStepDataMessage::GetCSVRows() const
{
    StdString rows;
    // Without results there are no rows, and the text stays empty.
    if (m_stepResults == nullptr)
    {
        return rows;
    }
    const MeasurementStep& step = m_stepResults->GetStep();
    const std::vector<DetectorInformation>& readings = m_stepResults->GetReadings();
    for (size_t n = 0; n < readings.size(); ++n)
    {
        // Each row has its reading's own time, while the step's index, angle and speed repeat on
        // all of them.
        const TimeInfo time = readings[n].GetTime();
        rows += CsvRow()
                    .AddDateTime(time)
                    .AddSpreadsheetDays(time)
                    .AddInt(TruncateToInt(readings[n].GetValue()))
                    .Add(GetStepDescription(step.GetStepIndex()))
                    .AddInt(step.GetStepIndex())
                    .AddInt(static_cast<long long>(n))
                    .AddDouble(step.GetMotorAngle(), "%5.1f")
                    .AddDouble(step.GetMotorSpeed(), "%3.0f")
                    .AddSecondsAndNanoseconds(time)
                    .ToString();
    }
    return rows;
}
