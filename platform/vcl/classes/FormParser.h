#pragma once
// The text form-description format, parsed into a tree. A pure function of its input: no
// components are created here (that is the reader's work).
#include "AnsiString.h"

#include <string>
#include <string_view>
#include <vector>

struct FormProperty;

struct FormCollectionItem {
    int Line = 0;
    std::vector<FormProperty> Properties;
};

struct FormValue {
    enum class Kind { String, Integer, Float, Ident, Set, List, Binary, Collection };
    Kind ValueKind = Kind::Integer;
    int Line = 0;
    AnsiString String;                     // String (1252 bytes), Ident (dotted names kept whole)
    long long Integer = 0;                 // Integer (decimal or $hex)
    double Float = 0.0;                    // Float
    std::vector<AnsiString> Set;           // Set: the idents between [ ]
    std::vector<FormValue> List;           // List: the items between ( )
    std::string Binary;                    // Binary: the bytes of {hex}
    std::vector<FormCollectionItem> Items; // Collection: the items between < >
};

struct FormProperty {
    AnsiString Name; // as written, dotted sub-properties kept whole ("Font.Name")
    FormValue Value;
    int Line = 0;
};

struct FormObject {
    enum class Kind { Object, Inherited, Inline };
    Kind ObjectKind = Kind::Object;
    AnsiString Name; // may be empty ("object TFoo" without a name is not allowed: error)
    AnsiString ClassName;
    int Line = 0;
    std::vector<FormProperty> Properties;
    std::vector<FormObject> Children;
};

// Throws EReadError "<fileName>, line N: <what is wrong>" for malformed input; an error found at the
// end of the text (a missing 'end') names the line of the last token. Nesting is limited to 200 levels.
FormObject ParseFormDescription(std::string_view text, std::string_view fileName);
