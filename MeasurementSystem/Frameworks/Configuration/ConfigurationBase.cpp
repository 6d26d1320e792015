/*
 * Moves configuration items between an XML document and a container that this class owns. Reading
 * fills the container from the INFO_ITEM elements at the document's current position; writing
 * starts again from the root, removes the items of the same name and adds a new one. Both
 * directions move the position kept in m_document, so each level that is entered has to be left
 * again before the next search.
 */
#include "Frameworks/Configuration/ConfigurationBase.h"

#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/XMLDocument.h"

namespace
{
const char* const kRootElement = "ROOT_ANALYZER";
const char* const kItemElement = "INFO_ITEM";

void LogError(const StdString& text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::SystemControl);
}

StdString Quoted(const StdString& name)
{
    return "\"" + name + "\"";
}
}  // namespace

ConfigurationBase::~ConfigurationBase()
{
    delete m_items;
}

ItemInfoElement* ConfigurationBase::GetItem(const StdString& name) const
{
    return m_items == nullptr ? nullptr : m_items->GetItem(name);
}

void ConfigurationBase::SetItems(ItemInfoContainer* items)
{
    // Passing the container already held changes nothing; without this test it would be deleted
    // and then kept as a dangling pointer.
    if (items != m_items)
    {
        delete m_items;
        m_items = items;
    }
}

bool ConfigurationBase::GetXML(const StdString& section)
{
    if (m_document == nullptr || !m_document->FindElem(section))
    {
        return false;
    }
    if (m_items == nullptr)
    {
        m_items = new ItemInfoContainer;
    }
    else
    {
        // Emptied so that items of an earlier read can't win over the new ones as duplicates. This
        // happens before the section is entered, so the old items are gone even if IntoElem fails.
        m_items->Clear();
    }
    if (!m_document->IntoElem())
    {
        return false;
    }
    // The count is ignored: a section with no items, or with dropped duplicates, still reads
    // successfully.
    ReadItems(m_items, false, "ConfigurationBase::GetXML  Unable to add item");
    return m_document->OutOfElem();
}

int ConfigurationBase::ReadItems(ItemInfoContainer* container, bool byValue, const StdString& duplicateText)
{
    int added = 0;
    while (m_document->FindElem(kItemElement))
    {
        auto* element = new ItemInfoElement;
        element->SetName(m_document->GetAttrib("name"));
        element->SetDescription(m_document->GetAttrib("description"));
        element->SetType(m_document->GetAttrib("type"));
        element->SetUnitOfMeasure(m_document->GetAttrib("unitOfMeasure"));
        element->SetValue(m_document->GetAttrib("value"));
        // A stored element belongs to the container from here on; a rejected one is still owned by
        // this loop, which deletes it after logging.
        bool stored = byValue ? container->AddItemByValue(element) : container->AddItem(element);
        if (stored)
        {
            ++added;
        }
        else
        {
            LogError(duplicateText);
            delete element;
        }
    }
    return added;
}

bool ConfigurationBase::SetXML(const StdString& section, ItemInfoElement* item)
{
    return WriteItem("ConfigurationBase::SetXML", section, item);
}

bool ConfigurationBase::WriteItem(const StdString& className, const StdString& section, const ItemInfoElement* item)
{
    if (section.IsEmpty() || item == nullptr || m_document == nullptr)
    {
        LogError(className + "  Invalid input arguments");
        return false;
    }
    // Starts from the top because an earlier read may have left the position anywhere in the
    // document.
    m_document->ResetPos();
    if (!m_document->FindElem(kRootElement))
    {
        LogError(className + "  Unable to find element " + Quoted(kRootElement));
        return false;
    }
    if (!m_document->IntoElem())
    {
        LogError(className + "  Unable to move in to element " + Quoted(kRootElement));
        return false;
    }

    // From here on no path returns early: each one must reach the last OutOfElem, or the position
    // would stay inside the root element.
    bool written = false;
    if (!m_document->FindElem(section))
    {
        LogError(className + "  Unable to find element " + Quoted(section));
    }
    else if (!m_document->IntoElem())
    {
        LogError(className + "  Unable to move into element " + Quoted(section));
    }
    else
    {
        // Every item of the name goes: one left behind ahead of the new one would win the next read.
        bool replaced = true;
        const StdString name = item->GetName();
        while (m_document->FindElem(kItemElement))
        {
            // A failed removal ends the loop and also blocks the add below, so no second item of
            // that name is written beside the old one.
            if (m_document->GetAttrib("name") == name && !m_document->RemoveElem())
            {
                LogError(className + "  Unable to remove element");
                replaced = false;
                break;
            }
        }
        m_document->ResetMainPos();
        if (replaced && !m_document->AddElem(kItemElement))
        {
            LogError(className + "  Unable to move into element " + Quoted(section));
            replaced = false;
        }
        else if (replaced)
        {
            const StdString attributes[][2] = {
                {"name", item->GetName()},
                {"type", item->GetType()},
                {"value", item->GetValue()},
                {"description", item->GetDescription()},
                {"unitOfMeasure", item->GetUnitOfMeasure()},
            };
            for (const auto& attribute : attributes)
            {
                // A failed attribute doesn't end the loop, so each failure gets its own log text,
                // but a single one is enough to make the result false.
                if (!m_document->SetAttrib(attribute[0], attribute[1]))
                {
                    LogError(className + "  Unable to add attribute " + Quoted(attribute[0]));
                    replaced = false;
                }
            }
        }
        if (m_document->OutOfElem())
        {
            written = replaced;
        }
        else
        {
            LogError(className + "  Unable to move out of element " + Quoted(section));
        }
    }
    // Failing to leave the root is only logged; the item has been written by then, so the result
    // stands.
    if (!m_document->OutOfElem())
    {
        LogError(className + "  Unable to move out of element " + Quoted(kRootElement));
    }
    return written;
}
