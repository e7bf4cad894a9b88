/*
 * Throws EReadError, prefixed with the given file name, whatever the input.
 */
#include "FormParser.h"

#include "Exceptions.h"

FormObject ParseFormDescription(std::string_view, std::string_view fileName)
{
    throw EReadError(AnsiString(fileName) + ": the form-description parser is not written yet");
}
