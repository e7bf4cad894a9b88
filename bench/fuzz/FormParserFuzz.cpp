// libFuzzer target for the form-description parser: any input either parses or throws EReadError
// naming the file and a line; anything else (a crash, another exception, a hang) is a finding.
#include "FormParser.h"

#include "Exceptions.h"

#include <cstdint>
#include <cstdlib>

namespace {

void checkLines(const std::vector<FormProperty>& properties);

void checkValue(const FormValue& value)
{
    if (value.Line < 1)
        std::abort();
    for (const FormValue& item : value.List)
        checkValue(item);
    for (const FormCollectionItem& item : value.Items) {
        if (item.Line < 1)
            std::abort();
        checkLines(item.Properties);
    }
}

void checkLines(const std::vector<FormProperty>& properties)
{
    for (const FormProperty& property : properties) {
        if (property.Line < 1 || property.Name.empty())
            std::abort();
        checkValue(property.Value);
    }
}

void checkObject(const FormObject& object)
{
    if (object.Line < 1 || object.Name.empty() || object.ClassName.empty())
        std::abort();
    checkLines(object.Properties);
    for (const FormObject& child : object.Children)
        checkObject(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        checkObject(ParseFormDescription(text, "Fuzz.dfm"));
    } catch (const EReadError& e) {
        if (e.Message().rfind("Fuzz.dfm, line ", 0) != 0)
            std::abort();
    }
    return 0;
}
