#pragma once
// The form-description reader: creates and sets up components from descriptions.
#include "Classes.h"
#include "FormParser.h"

#include <functional>
#include <string_view>

// What a property writer knows of where it is: for error messages, references and handlers.
class TReaderContext {
public:
    TReaderContext(AnsiString fileName, TComponent* root) : fileName_(std::move(fileName)), root_(root) {}

    TComponent* Root() const { return root_; }
    const AnsiString& FileName() const { return fileName_; }
    void SetPosition(int line, std::string_view property) { line_ = line, property_ = AnsiString(property); }

    // EReadError "<file>, line N: property 'P': <what>".
    [[noreturn]] void Error(std::string_view what) const;
    // A component reference, resolved once the whole tree is read: "name", "name.SubObject" or
    // "Module.name". Assign returns false when the object's class does not fit; expected names it.
    void AddReference(std::string_view reference, std::string_view expected, std::function<bool(TObject*)> assign);
    // The root's published method of that name, most-derived class first; an error when absent.
    std::any BindMethod(std::string_view handler) const;

    void ResolveReferences();

private:
    struct Fixup {
        AnsiString reference, expected, property;
        int line;
        std::function<bool(TObject*)> assign;
    };
    TObject* resolve(const Fixup& f) const;

    AnsiString fileName_;
    TComponent* root_;
    int line_ = 0;
    AnsiString property_;
    std::vector<Fixup> fixups_;
};

// Applies every description of root's class chain, base class first (the resource of each class
// under its upper-case name), then resolves references and calls Loaded. EReadError when the
// most-derived class has no description.
void InitInheritedComponent(TComponent* root, const TMetaClass& stopAt);
// Applies one description text on top of root.
void ReadComponentText(TComponent* root, std::string_view text, std::string_view fileName);
// Applies an already parsed tree to root, collecting references into ctx.
void ApplyFormObject(TComponent* root, const FormObject& tree, TReaderContext& ctx);
// Sets one property (dotted names reach sub-objects) of obj.
void WriteProperty(TObject* obj, const FormProperty& prop, TReaderContext& ctx);
