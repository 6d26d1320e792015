#include "Frameworks/Configuration/StepDefinition.h"

#include "Frameworks/Configuration/StepNames.h"

StepDefinition::StepDefinition(const StepDefinition& other) : XMLData(other)
{
    for (const auto& entry : other.m_steps)
    {
        m_steps.emplace(entry.first, new MeasurementStep(*entry.second));
    }
}

StepDefinition& StepDefinition::operator=(const StepDefinition& other)
{
    if (this != &other)
    {
        StepDefinition copy(other);
        XMLData::operator=(other);
        Clear();
        m_steps.swap(copy.m_steps);
    }
    return *this;
}

StepDefinition::~StepDefinition()
{
    Clear();
}

bool StepDefinition::Build(const InfoContainer* definitions)
{
    Clear();
    if (definitions == nullptr)
    {
        return false;
    }
    for (int i = 0; i < kMeasurementStepCount; ++i)
    {
        const ItemInfoContainer* items = definitions->GetContainer(StepNames[i]);
        if (items == nullptr)
        {
            continue;
        }
        auto* step = new MeasurementStep;
        // An incomplete definition is left out: the cycle stops at the missing index instead of running
        // a step with made-up settings.
        if (!step->ReadItems(items) || !m_steps.emplace(step->GetStepIndex(), step).second)
        {
            delete step;
        }
    }
    return !m_steps.empty();
}

MeasurementStep* StepDefinition::GetStep(int index) const
{
    if (index == -1)
    {
        return nullptr;
    }
    auto found = m_steps.find(index);
    return found == m_steps.end() ? nullptr : found->second;
}

void StepDefinition::Clear()
{
    for (auto& entry : m_steps)
    {
        delete entry.second;
    }
    m_steps.clear();
}
