/*
 * Splits the input by a delimiter taken from its own front and runs the conversions on every
 * token; nothing is compared, so only a crash or a sanitizer report counts.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/StrTokenizer.h"

// Texts from the GUI link are split with the tokenizer and converted field by field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    // An odd first byte gives a delimiter of two characters, and the second then also starts the
    // text: ";,a" splits ",a" by ";,".
    const StdString delimiter(input.substr(0, 1 + (data[0] & 1)));
    StrTokenizer tokens(StdString(input.substr(1)), delimiter);
    // Starts one below the first index and ends one past the last to cover both out-of-range
    // sides.
    for (int i = -1; i <= tokens.GetCount(); ++i)
    {
        StdString token = tokens.GetToken(i);
        int32_t asInt = 0;
        tokens.GetTokenAsInt(i, asInt);
        double asDouble = 0;
        tokens.GetTokenAsDouble(i, asDouble);
        token.ToBool();
        tokens.Join(i, tokens.GetCount() - i);
    }
    return 0;
}
