#pragma once
// The component model: objects with a metaclass, published properties, methods and fields that
// form descriptions address by name, and components owned by their owner.
#include "AnsiString.h"
#include "Exceptions.h"

#include <any>
#include <functional>
#include <memory>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class TMetaClass;
struct FormValue;
struct FormProperty;
class TReaderContext;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// How the reader sets one published property from a description's value.
struct TPropertyInfo {
    AnsiString Name;
    std::function<void(TObject*, const FormValue&, TReaderContext&)> Write;
    // For a property that is an object of its own (Font, Glyph, Query): the sub-object.
    std::function<TPersistent*(TObject*)> SubObject;
};

// A published method: Bind yields the handler bound to an instance, as a std::function in a std::any.
struct TMethodInfo {
    AnsiString Name;
    std::function<std::any(TObject*)> Bind;
};

// A published field: receives the component of its name created by a description.
struct TFieldInfo {
    AnsiString Name;
    std::function<bool(TObject*, TComponent*)> Assign; // false when the component's class does not fit
};

class TMetaClass {
public:
    TMetaClass(AnsiString name, const TMetaClass* parent) : name_(std::move(name)), parent_(parent) {}

    const AnsiString& ClassName() const { return name_; }
    const TMetaClass* ClassParent() const { return parent_; }
    bool InheritsFrom(const TMetaClass& other) const;
    bool CanCreate() const { return bool(Factory); }
    TComponent* Create(TComponent* owner) const;

    // Most-derived class first.
    const TPropertyInfo* FindProperty(std::string_view name) const;
    const TMethodInfo* FindMethod(std::string_view name) const;
    const TFieldInfo* FindField(std::string_view name) const;

    std::vector<TPropertyInfo> Properties;
    std::vector<TMethodInfo> Methods;
    std::vector<TFieldInfo> Fields;
    std::function<TComponent*(TComponent*)> Factory; // empty for a class that cannot be created

private:
    AnsiString name_;
    const TMetaClass* parent_;
};

#define DECLARE_CLASS(Class, Parent)                                                                                   \
public:                                                                                                                \
    using inherited = Parent;                                                                                          \
    static const TMetaClass& StaticClass();                                                                            \
    const TMetaClass& ClassType() const override { return StaticClass(); }

class TObject {
public:
    virtual ~TObject() = default;
    static const TMetaClass& StaticClass();
    virtual const TMetaClass& ClassType() const { return StaticClass(); }
    const AnsiString& ClassName() const { return ClassType().ClassName(); }
    bool InheritsFrom(const TMetaClass& c) const { return ClassType().InheritsFrom(c); }
};

class TPersistent : public TObject {
    DECLARE_CLASS(TPersistent, TObject)
};

// A list of text lines (TStrings): the value of list properties, replaced whole by a description.
class TStrings {
public:
    std::vector<AnsiString> Lines;
    int Count() const { return static_cast<int>(Lines.size()); }
    const AnsiString& operator[](int i) const { return Lines.at(static_cast<size_t>(i)); }
    void Add(AnsiString s) { Lines.push_back(std::move(s)); }
    void Clear() { Lines.clear(); }
    AnsiString Text() const; // lines joined with "\r\n" after each
    void SetText(std::string_view text);
};

class TComponent : public TPersistent {
    DECLARE_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& name);
    int Tag() const { return tag_; }
    void SetTag(int t) { tag_ = t; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
    TComponent* FindComponent(std::string_view name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    // Design-time placement of non-visual components: read and ignored.
    int DesignLeft = 0, DesignTop = 0;

    // Called once a description has been applied and its references resolved.
    virtual void Loaded() {}
    // A component this one refers to is going away.
    virtual void Notification(TComponent* component, bool removing) { (void)component, (void)removing; }
    void FreeNotification(TComponent* c);
    // Frees the owned components, last created first.
    void DestroyComponents();
    // Where a description places a child object: a control's parent, a menu item's menu.
    virtual void SetParentComponent(TComponent* parent);
    // Whether the component has a parent besides its owner (controls do), so that a description
    // places it even directly inside the root.
    virtual bool HasParent() const { return false; }

protected:
    // A reference to another component, which Notification clears with Forget when that one goes.
    template <typename T> void ReferTo(T*& field, T* value)
    {
        field = value;
        if (value)
            FreeNotification(value);
    }
    template <typename T> static void Forget(T*& field, const TComponent* gone)
    {
        if (field && static_cast<const TComponent*>(field) == gone)
            field = nullptr;
    }

private:
    void removeFreeNotification(TComponent* c);
    TComponent* owner_ = nullptr;
    AnsiString name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

// The class registry: components created from descriptions by class name.
void RegisterClass(const TMetaClass& c);
void UnRegisterClass(const TMetaClass& c);
const TMetaClass* FindClass(std::string_view name);
// A registered global module (the application's data modules and forms) by name.
void RegisterModule(TComponent* module);
void UnRegisterModule(TComponent* module);
TComponent* FindGlobalModule(std::string_view name);

template <typename T> T* Cast(TObject* o) { return dynamic_cast<T*>(o); }
