/*
 * Turns containers of raw step items into a complete table of MeasurementStep records keyed by
 * step index, or into an empty table. Build walks StepNames rather than the definitions, so each
 * step is asked for by name and gaps show up. Names that match no step are collected beforehand,
 * so that they can be quoted beside a gap. The table owns its heap-allocated records, which is why
 * copying clones them and Clear deletes them.
 */
#include "Frameworks/Configuration/StepDefinition.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
void LogError(const StdString& text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}
}  // namespace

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
        // The clones are made before anything is deleted, so an allocation that throws leaves the
        // present steps intact. After the swap the local holds an empty map and its destructor has
        // no records to delete.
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

bool StepDefinition::Build(const InfoContainer* definitions, const StdString& file)
{
    // Emptied ahead of the null check, so that null definitions do not leave the steps of an
    // earlier build in use.
    Clear();
    if (definitions == nullptr)
    {
        return false;
    }
    const StdString where = file.IsEmpty() ? StdString() : " in \"" + file + "\"";
    // Definitions under a name that is no step's: what a missing step was most likely meant to be.
    std::vector<StdString> unknownNames;
    StdString unknown;
    for (const auto& entry : definitions->GetContainers())
    {
        if (std::find(std::begin(StepNames), std::end(StepNames), entry.first) == std::end(StepNames))
        {
            unknownNames.push_back(entry.first);
            // Unmatched names Foo and Mixng give the text "Foo", "Mixng", in the key order of the
            // map; the leading space separates the list from the colon before it.
            unknown += (unknownNames.size() == 1 ? " \"" : ", \"") + entry.first + "\"";
        }
    }

    bool complete = true;
    for (int i = 0; i < kMeasurementStepCount; ++i)
    {
        const ItemInfoContainer* items = definitions->GetContainer(StepNames[i]);
        if (items == nullptr)
        {
            complete = false;
            StdString text = "StepDefinition::Build  Step " + StdString().FromInt(i) + " \"" + StepNames[i] +
                             "\" has no MEASUREMENT_STEP" + where;
            if (!unknown.IsEmpty())
            {
                text += "; MEASUREMENT_STEP names that match no step:" + unknown;
            }
            LogError(text);
            // The loop goes on after a gap so that one build logs every missing step, not just the
            // first.
            continue;
        }
        auto* step = new MeasurementStep;
        // A definition that does not read whole is left out: its key was logged by the read.
        if (!step->ReadItems(items, file) || !m_steps.emplace(step->GetStepIndex(), step).second)
        {
            // The map does not own the record here: either the read failed before it was stored,
            // or its index was taken and emplace refused it.
            delete step;
            complete = false;
        }
    }
    if (!complete)
    {
        // A cycle stopped half way by a step nobody defined is worse than one that never starts.
        Clear();
        return false;
    }
    // Reached only when all 19 steps are present, so a stray name is just a warning; when a step
    // is missing, the same names go into its error text instead.
    for (const StdString& name : unknownNames)
    {
        MessageController::LogMessage("StepDefinition::Build  MEASUREMENT_STEP \"" + name +
                                          "\" matches no step and is not used" + where,
                                      WARNING_LOG_LEVEL, Controller::MeasurementEngine);
    }
    return true;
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
