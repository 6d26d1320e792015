#ifndef FRAMEWORKS_CONFIGURATION_MEASUREMENTENGINECONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_MEASUREMENTENGINECONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"
#include "Frameworks/Configuration/InfoContainer.h"

// MEASUREMENT_ENGINE_INFO: the engine's own items and, in its MEASUREMENT_STEP_LIST, the step order and
// one item map per MEASUREMENT_STEP, keyed by the value of its "Step" item. Without a step list, a step
// order or any step the whole section fails to read.
class MeasurementEngineConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "MEASUREMENT_ENGINE_INFO";

    MeasurementEngineConfigInfo() = default;
    ~MeasurementEngineConfigInfo() override;

    bool GetXML(const StdString& section) override;
    bool SetXML(const StdString& section, ItemInfoElement* item) override;

    // The steps of reading the section, from the section element as the current element.
    bool GetBaseItems(const StdString& section);
    bool GetMeasurementStepList(const StdString& section);
    bool GetMeasurementStepOrder();
    bool GetMeasurementStepItems();

    // The step definitions by step name; null until the section was read.
    InfoContainer* GetMeasurementSteps() const { return m_steps; }
    // The step order, keyed by the item values; held, but no component runs by it.
    ItemInfoContainer* GetStepOrder() const { return m_stepOrder; }

private:
    InfoContainer* m_steps = nullptr;
    ItemInfoContainer* m_stepOrder = nullptr;
};

#endif
