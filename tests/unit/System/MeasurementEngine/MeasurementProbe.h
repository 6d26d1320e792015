/*
 * Keeps typed copies of the data messages routed to it, so that a test can first wait for a
 * message and then examine its contents. Each message passes through ProcessDataMessage, which
 * files a copy by its class under m_dataLock and then hands the message to the base class. The
 * waits count the base's records, while the getters return snapshots of the typed lists, so a test
 * waits first and reads afterwards.
 */
#ifndef TESTS_UNIT_SYSTEM_MEASUREMENTENGINE_MEASUREMENTPROBE_H
#define TESTS_UNIT_SYSTEM_MEASUREMENTENGINE_MEASUREMENTPROBE_H

#include <chrono>
#include <string>
#include <vector>

#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Messaging/GUIResponseMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "support/ProbeController.h"

// Stands in for the receivers of the cycle's messages: records the status texts, the step results, the
// measurement results and the GUI responses in the order they arrive.
class MeasurementProbe : public ProbeController
{
public:
    // One step message reduced to plain numbers: stepIndex stays -1 and values stays empty when
    // the message carried no step results.
    struct StepRecord
    {
        int stepIndex;
        std::vector<double> values;
    };

    explicit MeasurementProbe(const std::string& name = "LoggingControl")
        : ProbeController(name, Options{{},
                                        {MEASUREMENT_STATUS_MESSAGE, MEASUREMENT_DATA_MESSAGE,
                                         MEASUREMENT_STEP_DATA_MESSAGE, GUI_RESPONSE_DATA_MESSAGE},
                                        -1,
                                        false})
    {
        // Starting in the constructor body means the lock and the lists already exist if a message
        // arrives at once.
        Start();
    }

    std::vector<std::string> StatusTexts()
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        return m_statusTexts;
    }
    std::vector<MeasurementResults> Results()
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        return m_results;
    }
    std::vector<StepRecord> Steps()
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        return m_steps;
    }
    std::vector<std::pair<int, std::string>> GuiResponses()
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        return m_gui;
    }

    // The text must match in full, and the count covers everything recorded so far, not just what
    // arrives after the call.
    bool WaitForStatus(const std::string& text, std::chrono::milliseconds bound, size_t count = 1)
    {
        return WaitUntil(
            [&](const std::vector<Record>& records) {
                size_t seen = 0;
                for (const Record& record : records)
                {
                    seen += (record.code == MEASUREMENT_STATUS_MESSAGE && record.text == text) ? 1 : 0;
                }
                return seen >= count;
            },
            bound);
    }

    bool WaitForResults(size_t count, std::chrono::milliseconds bound)
    {
        return WaitForType(MEASUREMENT_DATA_MESSAGE, count, bound);
    }

    // The count is a running total: a test that has already seen one GUI response passes 2 to wait
    // for the next.
    bool WaitForType(int type, size_t count, std::chrono::milliseconds bound)
    {
        return WaitUntil(
            [&](const std::vector<Record>& records) {
                size_t seen = 0;
                for (const Record& record : records)
                {
                    // Commands share the code field with data messages, so a command whose code
                    // equals the type must not be counted.
                    seen += (!record.isCommand && record.code == type) ? 1 : 0;
                }
                return seen >= count;
            },
            bound);
    }

protected:
    bool ProcessDataMessage(DataMessage* message) override
    {
        if (message != nullptr)
        {
            // The lock ends with this block, so it is not held during the base call below.
            std::lock_guard<std::mutex> lock(m_dataLock);
            if (auto* status = dynamic_cast<MeasurementStatusMessage*>(message))
            {
                m_statusTexts.push_back(status->GetMeasurementStatusInfo().GetText());
            }
            else if (auto* result = dynamic_cast<MeasurementMessage*>(message))
            {
                m_results.push_back(result->GetMeasurementResults());
            }
            else if (auto* step = dynamic_cast<MeasurementStepDataMessage*>(message))
            {
                StepRecord record{-1, {}};
                if (step->GetStepResults() != nullptr)
                {
                    record.stepIndex = step->GetStepResults()->GetStep().GetStepIndex();
                    for (const DetectorInformation& reading : step->GetStepResults()->GetReadings())
                    {
                        record.values.push_back(reading.GetValue());
                    }
                }
                m_steps.push_back(record);
            }
            else if (auto* gui = dynamic_cast<GUIResponseMessage*>(message))
            {
                m_gui.emplace_back(gui->GetCode(), gui->GetText());
            }
        }
        // The base comes last so that the typed copy is in place before the base handles the
        // message; tests read Results()[0] straight after WaitForResults.
        return ProbeController::ProcessDataMessage(message);
    }

private:
    std::mutex m_dataLock;
    std::vector<std::string> m_statusTexts;
    std::vector<MeasurementResults> m_results;
    std::vector<StepRecord> m_steps;
    // Code and text of each response, such as -2 with "Entered RUNNING STATE".
    std::vector<std::pair<int, std::string>> m_gui;
};

#endif
