/*
 * Carries the time value of a GUI text: SetDate stores plain seconds, and FormatDate turns them
 * into local display text when the message is built. CreateDateElement has to run first; without
 * the element a set is dropped and a format gives an empty pair.
 */
#include <ctime>

#include "System/UserInterfaceDataControl/CommunicationProtocol.h"
#include "System/UserInterfaceDataControl/UtilityFunctions.h"

namespace
{
const char* const kFile = "MeasurementSystem/System/UserInterfaceDataControl/DateTime.cpp";
constexpr size_t kDateBufferSize = 256;
}  // namespace

void CommunicationProtocol::CreateDateElement()
{
    m_dateElement = NewElement("DateValue");
    UtilityFunctions::CheckForNull(m_dateElement.get(), __LINE__, kFile);
}

void CommunicationProtocol::SetDate(int64_t seconds)
{
    if (UtilityFunctions::CheckForNull(m_dateElement.get(), __LINE__, kFile))
    {
        m_dateElement->m_seconds = seconds;
        m_dateElement->m_changed = true;
    }
}

CommunicationProtocol::Pair CommunicationProtocol::FormatDate()
{
    if (!UtilityFunctions::CheckForNull(m_dateElement.get(), __LINE__, kFile))
    {
        return {};
    }
    m_dateElement->m_text.clear();
    // The full time: a 32-bit copy would turn dates after January 2038 into 1901.
    const time_t seconds = static_cast<time_t>(m_dateElement->m_seconds);
    tm local{};
    char buffer[kDateBufferSize];
    // Gives text such as "@Friday March 01,02:05:09 pm" and a newline. If the conversion fails or
    // the result does not fit, the buffer is not used and the text stays empty.
    if (localtime_r(&seconds, &local) != nullptr &&
        std::strftime(buffer, sizeof buffer, "@%A %B %d,%I:%M:%S %P\n", &local) > 0)
    {
        m_dateElement->m_text = buffer;
    }
    m_dateElement->m_changed = false;
    return {m_dateElement->m_name, m_dateElement->m_text};
}
