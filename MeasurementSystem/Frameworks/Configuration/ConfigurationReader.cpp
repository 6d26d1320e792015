#include "Frameworks/Configuration/ConfigurationReader.h"

#include "Frameworks/Messaging/MessageController.h"

ConfigurationReader::ConfigurationReader(const ConfigurationBase* section, const StdString& sectionName,
                                         const StdString& caller, ControllerType controller)
    : ConfigurationReader(section == nullptr ? nullptr : section->GetItems(), sectionName, caller, controller)
{
}

ConfigurationReader::ConfigurationReader(const ItemInfoContainer* items, const StdString& sectionName,
                                         const StdString& caller, ControllerType controller)
    : m_items(items), m_sectionName(sectionName), m_caller(caller), m_controller(controller)
{
}

bool ConfigurationReader::Has(const StdString& key) const
{
    return m_items != nullptr && m_items->GetItem(key) != nullptr;
}

bool ConfigurationReader::Require(const StdString& key, StdString& text)
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    if (item == nullptr)
    {
        m_complete = false;
        MessageController::LogMessage(m_caller + " Missing configuration item \"" + key + "\" in section \"" +
                                          m_sectionName + "\"",
                                      ERROR_LOG_LEVEL, m_controller);
        return false;
    }
    text = item->GetValue();
    return true;
}

bool ConfigurationReader::ReadText(const StdString& key, StdString& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text;
    return true;
}

bool ConfigurationReader::ReadInt(const StdString& key, int& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text.ToInt();
    return true;
}

bool ConfigurationReader::ReadLong(const StdString& key, long& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text.ToLong();
    return true;
}

bool ConfigurationReader::ReadDouble(const StdString& key, double& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text.ToDouble();
    return true;
}

bool ConfigurationReader::ReadFloat(const StdString& key, float& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text.ToFloat();
    return true;
}

bool ConfigurationReader::ReadBool(const StdString& key, bool& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text.ToBool();
    return true;
}

StdString ConfigurationReader::GetText(const StdString& key, const StdString& fallback) const
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    return item == nullptr ? fallback : item->GetValue();
}

bool ConfigurationReader::GetBool(const StdString& key, bool fallback) const
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    return item == nullptr ? fallback : item->GetValue().ToBool();
}
