/*
 * Builds a component tree from a parsed form description. Applying a tree sets an object's
 * properties first, then finds or creates each child and descends into it. References between
 * components are only collected on the way, in the reader context, and are resolved once every
 * tree has been applied; Loaded comes last. The context also carries the current line and
 * property, which must be set before a value is read so that errors point to the right place. The
 * value readers in the detail namespace check the kind of a parsed value and convert it.
 */
#include "Reader.h"

#include "ClassBuilder.h"
#include "Package.h"

#include <map>
#include <memory>
#include <mutex>

// Uses the position last given to SetPosition. It does not return, so callers need no code after
// it, even where a value is due.
void TReaderContext::Error(std::string_view what) const
{
    AnsiString where = fileName_ + ", line " + IntToStr(line_) + ": ";
    if (!property_.empty())
        where += "property '" + property_ + "': ";
    throw EReadError(where + AnsiString(what));
}

// The named component may appear further down in the description, so nothing is looked up yet. The
// present line and property are stored with the request because the position will have moved on
// when it is resolved.
void TReaderContext::AddReference(std::string_view reference, std::string_view expected,
                                  std::function<bool(TObject*)> assign)
{
    fixups_.push_back({AnsiString(reference), AnsiString(expected), property_, line_, std::move(assign)});
}

// Needs no deferral: the method belongs to the root, which exists from the start, and not to the
// component whose event is being set.
std::any TReaderContext::BindMethod(std::string_view handler) const
{
    const TMethodInfo* m = root_->ClassType().FindMethod(handler);
    if (!m)
        Error("handler '" + AnsiString(handler) + "' is not a published method of " + root_->ClassName());
    return m->Bind(root_);
}

// "name" in the root, "name.Sub" a sub-object of a root component, "Module.name" a component
// of a global module.
TObject* TReaderContext::resolve(const Fixup& f) const
{
    // Only the first dot splits the reference, so everything after it is looked up as one name.
    AnsiString first = f.reference, rest;
    if (size_t dot = f.reference.find('.'); dot != AnsiString::npos) {
        first = f.reference.substr(0, dot);
        rest = f.reference.substr(dot + 1);
    }
    // The root is tried by its own name first, since FindComponent is asked only for components
    // within it.
    TComponent* base = SameText(first, root_->Name()) ? root_ : root_->FindComponent(first);
    if (base && !rest.empty()) {
        // A published sub-object takes precedence over an inner component of the same name.
        const TPropertyInfo* p = base->ClassType().FindProperty(rest);
        if (p && p->SubObject)
            return p->SubObject(base);
        if (TComponent* inner = base->FindComponent(rest))
            return inner;
        // A local component without such a part must not stand in for the whole reference.
        // Clearing base also lets the global module of that name be tried next.
        base = nullptr;
    }
    if (!base && !rest.empty())
        if (TComponent* module = FindGlobalModule(first))
            return module->FindComponent(rest);
    return base;
}

// Takes the list out of the context first, so a second call does not repeat these assignments and
// a reference added by an assign does not disturb the loop. The first failure throws and drops the
// rest.
void TReaderContext::ResolveReferences()
{
    std::vector<Fixup> fixups;
    fixups.swap(fixups_);
    for (const Fixup& f : fixups) {
        // Brings back the place where the reference was written, for the errors below.
        line_ = f.line;
        property_ = f.property;
        TObject* target = resolve(f);
        if (!target)
            Error("component '" + f.reference + "' not found");
        if (!f.assign(target))
            Error("'" + f.reference + "' is a " + target->ClassName() + ", not a " + f.expected);
    }
}

namespace {
// name is what is left of a dotted name; errors name the property as written.
void writeProperty(TObject* obj, std::string_view name, const FormProperty& prop, TReaderContext& ctx)
{
    // Tries the whole remaining name before splitting it. For "Font.Name" that lookup fails,
    // "Font" yields the sub-object, and the call repeats there with "Name".
    const TMetaClass& cls = obj->ClassType();
    if (const TPropertyInfo* p = cls.FindProperty(name); p && p->Write) {
        p->Write(obj, prop.Value, ctx);
        return;
    }
    // A dotted name reaches a sub-object: "Font.Name".
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        const TPropertyInfo* p = cls.FindProperty(name.substr(0, dot));
        if (p && p->SubObject) {
            TPersistent* sub = p->SubObject(obj);
            if (!sub)
                ctx.Error(AnsiString(name.substr(0, dot)) + " is not set");
            writeProperty(sub, name.substr(dot + 1), prop, ctx);
            return;
        }
    }
    // cls is the class reached so far, so a wrong "Font.Foo" is reported as missing in TFont and
    // not in the control.
    ctx.Error("does not exist in " + cls.ClassName());
}
} // namespace

// Sets the position once, outside the recursion, so that errors in a sub-object still show the
// full dotted name.
void WriteProperty(TObject* obj, const FormProperty& prop, TReaderContext& ctx)
{
    ctx.SetPosition(prop.Line, prop.Name);
    writeProperty(obj, prop.Name, prop, ctx);
}

namespace {

// Counts the class itself as well as its ancestors, so a descendant passes where a base class is
// named.
bool isOfClass(const TMetaClass& cls, std::string_view name)
{
    for (const TMetaClass* c = &cls; c; c = c->ClassParent())
        if (SameText(c->ClassName(), name))
            return true;
    return false;
}

void applyObject(TComponent* root, TComponent* target, const FormObject& node, TReaderContext& ctx);

// Returns the component that a child node describes, without its properties, which applyObject
// sets afterwards. An inherited node must find a component made by an earlier description and
// keeps its parent; other kinds create a new one.
TComponent* childFor(TComponent* root, TComponent* parent, const FormObject& child, TReaderContext& ctx)
{
    // Errors here concern the object as a whole, and the empty property leaves the property part
    // out of the message.
    ctx.SetPosition(child.Line, "");
    if (child.ObjectKind == FormObject::Kind::Inherited) {
        TComponent* existing = root->FindComponent(child.Name);
        if (!existing)
            ctx.Error("inherited component '" + child.Name + "' does not exist in the base form");
        if (!isOfClass(existing->ClassType(), child.ClassName))
            ctx.Error("inherited component '" + child.Name + "' is a " + existing->ClassName() + ", not a " +
                      child.ClassName);
        return existing;
    }
    const TMetaClass* cls = FindClass(child.ClassName);
    if (!cls)
        ctx.Error("class " + child.ClassName + " is not registered");
    if (!cls->CanCreate())
        ctx.Error("class " + child.ClassName + " cannot be created from a description");
    // Names are unique across the whole root, however deep the component is nested. Testing before
    // creation means there is nothing to undo.
    if (root->FindComponent(child.Name))
        ctx.Error("a component named " + child.Name + " exists already");
    // Every component is created with root, even a nested one; parent is passed only to
    // SetParentComponent. Until this function returns, a failure must delete the component again.
    TComponent* created = cls->Create(root);
    try {
        created->SetName(child.Name);
        // A component directly under the root that reports no parent is left without one.
        if (parent != root || created->HasParent())
            created->SetParentComponent(parent);
        // The published field of the same name receives the component.
        if (const TFieldInfo* f = root->ClassType().FindField(child.Name); f && !f->Assign(root, created))
            ctx.Error("field " + child.Name + " of " + root->ClassName() + " does not take a " + child.ClassName);
    } catch (const EInvalidOperation& e) {
        // The component goes first, because Error leaves by throwing. This branch adds file and
        // line to a message that has none.
        delete created;
        ctx.Error(e.Message());
    } catch (...) {
        delete created;
        throw;
    }
    return created;
}

// Properties are applied in written order, so a repeated one ends with its last value. An object's
// own properties are set before any of its children exist.
void applyObject(TComponent* root, TComponent* target, const FormObject& node, TReaderContext& ctx)
{
    for (const FormProperty& p : node.Properties) {
        try {
            WriteProperty(target, p, ctx);
        } catch (const EReadError&) {
            // Such an error already names its place. This handler must stay ahead of the general
            // one, or the file and line would be prefixed twice.
            throw;
        } catch (const Exception& e) {
            // Restores the position in case the setter moved it before failing.
            ctx.SetPosition(p.Line, p.Name);
            ctx.Error(e.Message());
        }
    }
    for (const FormObject& child : node.Children)
        applyObject(root, childFor(root, target, child, ctx), child, ctx);
}

} // namespace

// The root may be of a class derived from the one described, which is what allows a base form's
// description to be applied to a descendant.
void ApplyFormObject(TComponent* root, const FormObject& tree, TReaderContext& ctx)
{
    ctx.SetPosition(tree.Line, "");
    if (!isOfClass(root->ClassType(), tree.ClassName))
        ctx.Error("the description is of class " + tree.ClassName + ", not " + root->ClassName());
    // The first description applied to an unnamed root names it; later ones leave that name alone.
    if (root->Name().empty())
        root->SetName(tree.Name);
    applyObject(root, root, tree, ctx);
}

// The text is parsed completely before root is touched, so a syntax error leaves it unchanged.
void ReadComponentText(TComponent* root, std::string_view text, std::string_view fileName)
{
    FormObject tree = ParseFormDescription(text, fileName);
    TReaderContext ctx{AnsiString(fileName), root};
    ApplyFormObject(root, tree, ctx);
    ctx.ResolveReferences();
    root->Loaded();
}

namespace {

struct ParsedResource {
    std::string text; // what was parsed: a package loaded later may bring another text under the name
    // Shared, so a caller still applying a tree keeps it alive when the cache entry is replaced.
    std::shared_ptr<const FormObject> tree;
};

// Every form of a class applies the same description: each is parsed once and its tree kept.
std::shared_ptr<const FormObject> parsedResource(const PackageResource& r)
{
    // Held during parsing too, so two threads asking for the same form do not both parse it.
    static std::mutex mutex;
    static std::map<AnsiString, ParsedResource, std::less<>> cache;
    const std::string_view text(r.Data, r.Size);
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(r.Name);
    if (it != cache.end() && it->second.text == text)
        return it->second.tree;
    auto tree = std::make_shared<const FormObject>(ParseFormDescription(text, r.FileName));
    // Reached only when parsing succeeded; a failure leaves the old entry in place.
    cache[r.Name] = ParsedResource{std::string(text), tree};
    return tree;
}

} // namespace

void InitInheritedComponent(TComponent* root, const TMetaClass& stopAt)
{
    // Collected from the most-derived class up to, but not including, stopAt. For TChild, TBase
    // and a stopAt of TForm it holds TChild, TBase, and the reverse loop below handles TBase
    // first.
    std::vector<const TMetaClass*> chain;
    for (const TMetaClass* c = &root->ClassType(); c && c != &stopAt; c = c->ClassParent())
        chain.push_back(c);
    struct Parsed {
        std::shared_ptr<const FormObject> tree;
        AnsiString file;
    };
    std::vector<Parsed> descriptions;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A class in between may have no description and is skipped; only the most-derived class
        // must have one.
        const PackageResource* r = FindResource(UpperCase((*it)->ClassName()));
        if (!r)
            continue;
        descriptions.push_back({parsedResource(*r), r->FileName});
    }
    if (descriptions.empty() || !FindResource(UpperCase(root->ClassName())))
        throw EReadError("Resource " + UpperCase(root->ClassName()) + " not found: " + root->ClassName() +
                         " has no form description");
    // Base first; references are resolved once every description has been applied.
    std::vector<TReaderContext> contexts;
    contexts.reserve(descriptions.size());
    for (const Parsed& d : descriptions) {
        // One context per description, so a reference that fails later is reported with the file
        // it came from.
        contexts.emplace_back(d.file, root);
        ApplyFormObject(root, *d.tree, contexts.back());
    }
    // Waiting until here lets a base description refer to a component that only a derived one
    // creates.
    for (TReaderContext& ctx : contexts)
        ctx.ResolveReferences();
    root->Loaded();
}

namespace detail {

namespace {
const char* kindName(FormValue::Kind k)
{
    switch (k) {
    case FormValue::Kind::String: return "a string";
    case FormValue::Kind::Integer: return "an integer";
    case FormValue::Kind::Float: return "a number";
    case FormValue::Kind::Ident: return "an identifier";
    case FormValue::Kind::Set: return "a set";
    case FormValue::Kind::List: return "a list";
    case FormValue::Kind::Binary: return "binary data";
    case FormValue::Kind::Collection: return "a collection";
    }
    return "a value";
}

[[noreturn]] void wrongKind(const FormValue& v, const char* expected, TReaderContext& ctx)
{
    ctx.Error(AnsiString(expected) + " expected, found " + kindName(v.ValueKind));
}
} // namespace

AnsiString ReadString(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::String)
        wrongKind(v, "a string", ctx);
    return v.String;
}

long long ReadInteger(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::Integer)
        wrongKind(v, "an integer", ctx);
    return v.Integer;
}

double ReadFloat(const FormValue& v, TReaderContext& ctx)
{
    // A number written without a fraction is parsed as an integer, and it is valid here as well.
    if (v.ValueKind == FormValue::Kind::Integer)
        return static_cast<double>(v.Integer);
    if (v.ValueKind != FormValue::Kind::Float)
        wrongKind(v, "a number", ctx);
    return v.Float;
}

bool ReadBool(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind == FormValue::Kind::Ident) {
        if (SameText(v.String, "True"))
            return true;
        if (SameText(v.String, "False"))
            return false;
    }
    ctx.Error("True or False expected");
}

AnsiString ReadIdent(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::Ident)
        wrongKind(v, "an identifier", ctx);
    return v.String;
}

TColor ReadColor(const FormValue& v, TReaderContext& ctx)
{
    // Keeps the low 32 bits, so $8000000F and its negative decimal form -2147483633 give the same
    // system colour.
    if (v.ValueKind == FormValue::Kind::Integer)
        return MakeColor(static_cast<uint32_t>(v.Integer));
    TColor c{};
    if (v.ValueKind == FormValue::Kind::Ident && IdentToColor(v.String, c))
        return c;
    if (v.ValueKind == FormValue::Kind::Ident)
        ctx.Error("unknown colour " + v.String);
    wrongKind(v, "a colour", ctx);
}

// A number is taken as it stands and not compared with the table; only idents are looked up.
int ReadEnum(const FormValue& v, const EnumTable& table, TReaderContext& ctx)
{
    if (v.ValueKind == FormValue::Kind::Integer)
        return static_cast<int>(v.Integer);
    AnsiString ident = ReadIdent(v, ctx);
    for (const auto& [name, value] : table)
        if (SameText(ident, name))
            return value;
    ctx.Error("unknown value " + ident);
}

// An empty set gives 0, and a repeated element changes nothing because the values are combined by
// OR.
int ReadSet(const FormValue& v, const EnumTable& table, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::Set)
        wrongKind(v, "a set", ctx);
    int bits = 0;
    for (const AnsiString& ident : v.Set) {
        bool found = false;
        for (const auto& [name, value] : table)
            if (SameText(ident, name)) {
                bits |= value;
                found = true;
            }
        if (!found)
            ctx.Error("unknown set element " + ident);
    }
    return bits;
}

std::string ReadBinary(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::Binary)
        wrongKind(v, "binary data", ctx);
    return v.Binary;
}

// Each item must be a string. An error carries the line of the property, not that of the item.
std::vector<AnsiString> ReadStrings(const FormValue& v, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::List)
        wrongKind(v, "a list of strings", ctx);
    std::vector<AnsiString> lines;
    for (const FormValue& item : v.List)
        lines.push_back(ReadString(item, ctx));
    return lines;
}

} // namespace detail
