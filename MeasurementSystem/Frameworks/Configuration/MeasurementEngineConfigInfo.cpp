/*
 * Reads the engine section in two passes over the shared document: first the section's own items,
 * then the nested step list. Each pass enters the section element and leaves it again, so that the
 * second starts from the same place as the first. Within the step list the order is read before
 * the step definitions, because both move the same cursor forward. The read succeeds only if both
 * passes do.
 */
#include "Frameworks/Configuration/MeasurementEngineConfigInfo.h"

#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/XMLDocument.h"

namespace
{
const char* const kStepListElement = "MEASUREMENT_STEP_LIST";
const char* const kStepOrderElement = "MEASUREMENT_STEP_ORDER";
const char* const kStepElement = "MEASUREMENT_STEP";
const char* const kStepNameItem = "Step";
const char* const kDuplicateStepItem = "MeasurementEngineConfigInfo::GetMeasurementStepItems  Unable to add item";
}  // namespace

MeasurementEngineConfigInfo::~MeasurementEngineConfigInfo()
{
    delete m_steps;
    delete m_stepOrder;
}

bool MeasurementEngineConfigInfo::GetXML(const StdString& section)
{
    if (m_document == nullptr || !m_document->FindElem(section))
    {
        return false;
    }
    // The container is kept across reads and only emptied by GetBaseItems, so a pointer to it
    // stays valid after a second read while pointers to its elements do not.
    if (m_items == nullptr)
    {
        m_items = new ItemInfoContainer;
    }
    // If the base items fail, the step list is not touched: m_steps and m_stepOrder stay as they
    // were, null on a first read.
    return GetBaseItems(section) && GetMeasurementStepList(section);
}

bool MeasurementEngineConfigInfo::SetXML(const StdString& section, ItemInfoElement* item)
{
    return WriteItem("MeasurementEngineConfigInfo::SetXML", section, item);
}

bool MeasurementEngineConfigInfo::GetBaseItems(const StdString& section)
{
    (void)section;  // the section element is already the current element
    if (m_items == nullptr || m_document == nullptr)
    {
        return false;
    }
    m_items->Clear();
    if (!m_document->IntoElem())
    {
        return false;
    }
    ReadItems(m_items, false, "MeasurementEngineConfigInfo::GetBaseItems  Unable to add item");
    return m_document->OutOfElem();
}

bool MeasurementEngineConfigInfo::GetMeasurementStepList(const StdString& section)
{
    (void)section;
    if (m_document == nullptr || !m_document->IntoElem())
    {
        return false;
    }
    bool read = false;
    if (m_document->FindElem(kStepListElement) && m_document->IntoElem())
    {
        read = GetMeasurementStepOrder() && GetMeasurementStepItems();
        // OutOfElem stands first so that the cursor leaves the list even after a failed read; with
        // the operands swapped, a false result would skip the call.
        read = m_document->OutOfElem() && read;
    }
    return m_document->OutOfElem() && read;
}

bool MeasurementEngineConfigInfo::GetMeasurementStepOrder()
{
    if (m_stepOrder == nullptr)
    {
        m_stepOrder = new ItemInfoContainer;
    }
    else
    {
        m_stepOrder->Clear();
    }
    if (!m_document->FindElem(kStepOrderElement) || !m_document->IntoElem())
    {
        return false;
    }
    int added = ReadItems(m_stepOrder, true, kDuplicateStepItem);
    return m_document->OutOfElem() && added > 0;
}

bool MeasurementEngineConfigInfo::GetMeasurementStepItems()
{
    if (m_steps == nullptr)
    {
        m_steps = new InfoContainer;
    }
    else
    {
        m_steps->Clear();
    }
    // Continues after the step order: steps written ahead of it are not read.
    while (m_document->FindElem(kStepElement))
    {
        if (!m_document->IntoElem())
        {
            continue;
        }
        auto* items = new ItemInfoContainer;
        ReadItems(items, false, kDuplicateStepItem);
        ItemInfoElement* name = items->GetItem(kStepNameItem);
        // A definition without a "Step" item gets the empty key, so at most one of them is kept
        // and the next is refused as a duplicate.
        StdString key = name == nullptr ? StdString() : name->GetValue();
        if (!m_steps->AddContainer(items, key))
        {
            MessageController::LogMessage(
                "MeasurementEngineConfigInfo::GetMeasurementStepItems  Unable to add itemContainer", ERROR_LOG_LEVEL,
                Controller::SystemControl);
            // The first definition of a step name wins; the refused container has no other owner,
            // so it is deleted here.
            delete items;
        }
        m_document->OutOfElem();
    }
    return m_steps->GetCount() > 0;
}
