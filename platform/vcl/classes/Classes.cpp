/*
 * Looks up published members along a class's ancestors, keeps components in an ownership tree and
 * holds the registries that turn names into classes and modules. A component enters its owner's
 * list on construction and leaves it on destruction, after telling its linked peers and deleting
 * what it owns. Links between peers are kept on both sides, so whichever goes first can reach the
 * other. The registries hold plain pointers and own nothing; a destroyed component drops out of
 * the module registry by itself.
 */
#include "Classes.h"

#include "ClassBuilder.h"

#include <algorithm>
#include <map>

bool TMetaClass::InheritsFrom(const TMetaClass& other) const
{
    // Metaclasses are compared by address, so a class needs a single one; a class counts as
    // inheriting from itself.
    for (const TMetaClass* c = this; c; c = c->parent_)
        if (c == &other)
            return true;
    return false;
}

TComponent* TMetaClass::Create(TComponent* owner) const
{
    if (!Factory)
        throw EInvalidOperation("Class " + name_ + " cannot be created by name");
    return Factory(owner);
}

namespace {
template <typename Info>
const Info* findIn(const TMetaClass* c, std::string_view name, const std::vector<Info> TMetaClass::*list)
{
    // Going from derived to base lets a redeclared entry hide the base's. The result points into
    // the class's vector, so adding entries later may invalidate it.
    for (; c; c = c->ClassParent())
        for (const Info& i : c->*list)
            if (SameText(i.Name, name))
                return &i;
    return nullptr;
}
} // namespace

const TPropertyInfo* TMetaClass::FindProperty(std::string_view name) const
{
    return findIn(this, name, &TMetaClass::Properties);
}
const TMethodInfo* TMetaClass::FindMethod(std::string_view name) const
{
    return findIn(this, name, &TMetaClass::Methods);
}
const TFieldInfo* TMetaClass::FindField(std::string_view name) const { return findIn(this, name, &TMetaClass::Fields); }

const TMetaClass& TObject::StaticClass()
{
    static const TMetaClass meta("TObject", nullptr);
    return meta;
}

BEGIN_CLASS(TPersistent);
END_CLASS

AnsiString TStrings::Text() const
{
    AnsiString t;
    for (const AnsiString& l : Lines)
        t += l + "\r\n";
    return t;
}

void TStrings::SetText(std::string_view text)
{
    Lines.clear();
    size_t start = 0;
    // "a\r\n\r\nb" gives "a", "" and "b". A final line break adds no empty line: for "a\r\n" start
    // becomes 3, the size, and the loop ends.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    std::vector<TComponent*> notifies;
    // Moved out first because Notification may run code that touches freeNotifies_. Each peer
    // drops its link before it is told, so it will not later notify a dead component. Derived
    // parts are already destroyed here: a receiver may compare the pointer but not use it as its
    // former class.
    notifies.swap(freeNotifies_);
    for (TComponent* c : notifies) {
        c->removeFreeNotification(this);
        c->Notification(this, true);
    }
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
    UnRegisterModule(this);
}

void TComponent::DestroyComponents()
{
    // Each goes with its owner pointer cleared, so it does not remove itself from us again.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::SetName(const AnsiString& name)
{
    if (name == name_)
        return;
    // An empty name skips the check, so several components may be unnamed. Finding this component
    // itself is allowed, which lets a rename change only letter case.
    if (!name.empty() && owner_) {
        TComponent* other = owner_->FindComponent(name);
        if (other && other != this)
            throw EInvalidOperation("A component named " + name + " already exists");
    }
    name_ = name;
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    // Without this, an empty name would match the first unnamed component.
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c)
{
    if (c->owner_)
        c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c)
{
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
    if (c->owner_ == this)
        c->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* c)
{
    if (c && c != this && std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
        // Recorded before the call back, which makes the mutual calls end: a records b, b records
        // a, then a finds b already listed.
        freeNotifies_.push_back(c);
        c->FreeNotification(this);
    }
}

void TComponent::SetParentComponent(TComponent* parent)
{
    if (parent && parent != owner_)
        throw EInvalidOperation(ClassName() + " cannot be placed inside " + parent->ClassName());
}

void TComponent::removeFreeNotification(TComponent* c)
{
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
}

BEGIN_CLASS(TComponent)
    .Property("Tag", &TComponent::SetTag)
    .Custom("Left", [](TComponent& c, const FormValue& v,
                       TReaderContext& ctx) { c.DesignLeft = static_cast<int>(detail::ReadInteger(v, ctx)); })
    .Custom("Top", [](TComponent& c, const FormValue& v, TReaderContext& ctx) {
        c.DesignTop = static_cast<int>(detail::ReadInteger(v, ctx));
    });
END_CLASS

namespace {
std::map<AnsiString, const TMetaClass*>& classRegistry()
{
    static std::map<AnsiString, const TMetaClass*> r;
    return r;
}
std::vector<TComponent*>& moduleRegistry()
{
    static std::vector<TComponent*> m;
    return m;
}
} // namespace

void RegisterClass(const TMetaClass& c) { classRegistry()[UpperCase(c.ClassName())] = &c; }

void UnRegisterClass(const TMetaClass& c)
{
    auto it = classRegistry().find(UpperCase(c.ClassName()));
    // A class registered later under the same name replaces the entry, so only the current holder
    // may remove it.
    if (it != classRegistry().end() && it->second == &c)
        classRegistry().erase(it);
}

const TMetaClass* FindClass(std::string_view name)
{
    auto it = classRegistry().find(UpperCase(name));
    return it == classRegistry().end() ? nullptr : it->second;
}

void RegisterModule(TComponent* module)
{
    auto& m = moduleRegistry();
    if (std::find(m.begin(), m.end(), module) == m.end())
        m.push_back(module);
}

void UnRegisterModule(TComponent* module)
{
    auto& m = moduleRegistry();
    m.erase(std::remove(m.begin(), m.end(), module), m.end());
}

TComponent* FindGlobalModule(std::string_view name)
{
    for (TComponent* c : moduleRegistry())
        if (SameText(c->Name(), name))
            return c;
    return nullptr;
}
