#ifndef FRAMEWORKS_CONFIGURATION_ITEMINFOELEMENT_H
#define FRAMEWORKS_CONFIGURATION_ITEMINFOELEMENT_H

#include "Frameworks/Utilities/StdString.h"

// One INFO_ITEM: five texts copied from its attributes (empty when missing). The type is never
// interpreted; each reader converts a copy of the value itself.
class ItemInfoElement
{
public:
    ItemInfoElement() = default;
    ItemInfoElement(const ItemInfoElement& other) = default;
    ItemInfoElement& operator=(const ItemInfoElement& other) = default;
    virtual ~ItemInfoElement() = default;

    StdString GetDescription() const { return m_description; }
    StdString GetName() const { return m_name; }
    StdString GetType() const { return m_type; }
    StdString GetUnitOfMeasure() const { return m_unitOfMeasure; }
    StdString GetValue() const { return m_value; }

    void SetDescription(const StdString& description) { m_description = description; }
    void SetName(const StdString& name) { m_name = name; }
    void SetType(const StdString& type) { m_type = type; }
    void SetUnitOfMeasure(const StdString& unitOfMeasure) { m_unitOfMeasure = unitOfMeasure; }
    void SetValue(const StdString& value) { m_value = value; }

private:
    StdString m_description;
    StdString m_name;
    StdString m_type;
    StdString m_unitOfMeasure;
    StdString m_value;
};

#endif
