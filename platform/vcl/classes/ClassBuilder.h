/*
 * Builds the metaclass through which a form description creates a component and fills its
 * properties by name. Each chained call wraps a typed member pointer in a closure that takes a
 * plain TObject, and stores it under its name in the metaclass. When a description is read, such a
 * closure converts the parsed value with the detail readers and calls the setter. References to
 * other components wait until the tree is read, while events are bound at once. The two macros put
 * the finished table into the class's StaticClass.
 */
#pragma once
// Building a class's metaclass: its published properties, methods and fields.
//   BEGIN_CLASS(TLabel)
//       .Property("Caption", &TLabel::SetCaption)
//       .Reference("FocusControl", &TLabel::SetFocusControl);
//   END_CLASS
#include "Classes.h"
#include "FormParser.h"
#include "Graphics.h"
#include "Reader.h"

#include <type_traits>

using EnumTable = std::vector<std::pair<const char*, int>>;

namespace detail {

int ReadEnum(const FormValue& v, const EnumTable& table, TReaderContext& ctx);
int ReadSet(const FormValue& v, const EnumTable& table, TReaderContext& ctx);
AnsiString ReadString(const FormValue& v, TReaderContext& ctx);
long long ReadInteger(const FormValue& v, TReaderContext& ctx);
bool ReadBool(const FormValue& v, TReaderContext& ctx);
double ReadFloat(const FormValue& v, TReaderContext& ctx);
TColor ReadColor(const FormValue& v, TReaderContext& ctx);
std::string ReadBinary(const FormValue& v, TReaderContext& ctx);
std::vector<AnsiString> ReadStrings(const FormValue& v, TReaderContext& ctx);
AnsiString ReadIdent(const FormValue& v, TReaderContext& ctx);

// Picks the reader from the setter's argument type while compiling. The test for bool must come
// before the integral one, because bool is an integral type too. The last assertion depends on V,
// so it fails only for a type that really reaches it.
template <typename V> V ReadValue(const FormValue& v, TReaderContext& ctx)
{
    if constexpr (std::is_same_v<V, AnsiString>)
        return ReadString(v, ctx);
    else if constexpr (std::is_same_v<V, bool>)
        return ReadBool(v, ctx);
    else if constexpr (std::is_same_v<V, TColor>)
        return ReadColor(v, ctx);
    else if constexpr (std::is_integral_v<V>)
        return static_cast<V>(ReadInteger(v, ctx));
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<V>(ReadFloat(v, ctx));
    else
        static_assert(sizeof(V) == 0, "no reader for this property type");
}

} // namespace detail

template <typename T> class ClassBuilder {
public:
    // Asking the base for its StaticClass builds the base's metaclass first, so T must declare
    // inherited.
    explicit ClassBuilder(const char* name) : meta_(name, &T::inherited::StaticClass())
    {
        // Abstract classes and those that cannot be made from an owner alone get no factory here,
        // but can still serve as a base.
        if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
            meta_.Factory = [](TComponent* owner) -> TComponent* { return new T(owner); };
    }

    // B is deduced apart from T, so a setter inherited from a base class fits as well. Decay turns
    // a const AnsiString& argument into AnsiString, the type that is read.
    template <typename B, typename Arg> ClassBuilder& Property(const char* name, void (B::*set)(Arg))
    {
        using V = std::decay_t<Arg>;
        return add(name,
                   [set](T& t, const FormValue& v, TReaderContext& ctx) { (t.*set)(detail::ReadValue<V>(v, ctx)); });
    }

    template <typename B, typename Arg>
    ClassBuilder& Enum(const char* name, void (B::*set)(Arg), const EnumTable& table)
    {
        using V = std::decay_t<Arg>;
        // The table is captured by reference and read on every later load, so it must live as long
        // as the metaclass: pass a static one, not a temporary. For the combo box styles,
        // "csDropDownList" is looked up there and its number cast to the enum.
        return add(name, [set, &table](T& t, const FormValue& v, TReaderContext& ctx) {
            (t.*set)(static_cast<V>(detail::ReadEnum(v, table, ctx)));
        });
    }

    template <typename B, typename Arg> ClassBuilder& Set(const char* name, void (B::*set)(Arg), const EnumTable& table)
    {
        using V = std::decay_t<Arg>;
        // The same lifetime rule holds for this table; here the names found are combined into one
        // value.
        return add(name, [set, &table](T& t, const FormValue& v, TReaderContext& ctx) {
            (t.*set)(static_cast<V>(detail::ReadSet(v, table, ctx)));
        });
    }

    template <typename B> ClassBuilder& Binary(const char* name, void (B::*set)(const std::string&))
    {
        return add(name,
                   [set](T& t, const FormValue& v, TReaderContext& ctx) { (t.*set)(detail::ReadBinary(v, ctx)); });
    }

    // A list property: the description's list replaces the whole list ("X" and "X.Strings").
    template <typename B> ClassBuilder& Strings(const char* name, TStrings* (B::*get)())
    {
        // Writes the lines without telling the component. A class that must react to a new list
        // uses Custom instead, as TComboBox does.
        auto write = [get](T& t, const FormValue& v, TReaderContext& ctx) {
            (t.*get)()->Lines = detail::ReadStrings(v, ctx);
        };
        add(name, write);
        return add((AnsiString(name) + ".Strings").c_str(), write);
    }

    // A reference to another component, resolved after the whole tree is read.
    template <typename B, typename U> ClassBuilder& Reference(const char* name, void (B::*set)(U*))
    {
        return add(name, [set](T& t, const FormValue& v, TReaderContext& ctx) {
            // An explicit nil needs no lookup and clears the reference at once.
            if (v.ValueKind == FormValue::Kind::Ident && SameText(v.String, "nil")) {
                (t.*set)(nullptr);
                return;
            }
            // The closure keeps this plain pointer until the references are resolved, so the
            // component must still exist then.
            B* target = &t;
            ctx.AddReference(detail::ReadIdent(v, ctx), U::StaticClass().ClassName(), [target, set](TObject* o) {
                U* u = dynamic_cast<U*>(o);
                // A component of the wrong type is refused by returning false, and the setter is
                // not called.
                if (!u)
                    return false;
                (target->*set)(u);
                return true;
            });
        });
    }

    // An event bound by handler name against the root's class.
    template <typename B, typename E> ClassBuilder& Event(const char* name, E B::*member)
    {
        return add(name, [member](T& t, const FormValue& v, TReaderContext& ctx) {
            AnsiString handler = detail::ReadIdent(v, ctx);
            std::any bound = ctx.BindMethod(handler);
            // The cast succeeds only for exactly the event's type, with no conversion. A handler
            // with another signature is reported and the event keeps its earlier value.
            if (const E* e = std::any_cast<E>(&bound))
                t.*member = *e;
            else
                ctx.Error("handler '" + handler + "' does not fit this event");
        });
    }

    template <typename B, typename U> ClassBuilder& Object(const char* name, U* (B::*get)())
    {
        TPropertyInfo p;
        p.Name = name;
        // There is no Write here: the nested object is handed out so that its own properties can
        // be set. It still belongs to the component.
        p.SubObject = [get](TObject* o) -> TPersistent* { return (static_cast<T*>(o)->*get)(); };
        meta_.Properties.push_back(std::move(p));
        return *this;
    }

    // For a property that needs more than one setter call, or whose value is to be ignored.
    ClassBuilder& Custom(const char* name, std::function<void(T&, const FormValue&, TReaderContext&)> write)
    {
        return add(name, std::move(write));
    }

    // The entry is bound in two steps: the table holds a maker, and the maker turns an object into
    // a callable. That callable keeps a plain pointer and must not outlive the object. The method
    // must be declared in T itself, since a pointer to an inherited one does not match T::*.
    template <typename R, typename... A> ClassBuilder& Method(const char* name, R (T::*m)(A...))
    {
        meta_.Methods.push_back({name, [m](TObject* o) -> std::any {
                                     T* t = static_cast<T*>(o);
                                     return std::function<R(A...)>([t, m](A... a) -> R { return (t->*m)(a...); });
                                 }});
        return *this;
    }

    // Const methods have a member pointer type of their own, which the overload above does not
    // match.
    template <typename R, typename... A> ClassBuilder& Method(const char* name, R (T::*m)(A...) const)
    {
        meta_.Methods.push_back({name, [m](TObject* o) -> std::any {
                                     const T* t = static_cast<const T*>(o);
                                     return std::function<R(A...)>([t, m](A... a) -> R { return (t->*m)(a...); });
                                 }});
        return *this;
    }

    template <typename U> ClassBuilder& Field(const char* name, U* T::*member)
    {
        meta_.Fields.push_back({name, [member](TObject* o, TComponent* c) {
                                    // A component of another type leaves the member untouched and
                                    // answers false.
                                    U* u = dynamic_cast<U*>(c);
                                    if (!u)
                                        return false;
                                    static_cast<T*>(o)->*member = u;
                                    return true;
                                }});
        return *this;
    }

    // Moves the metaclass out, so a builder can be used only once.
    TMetaClass Build() { return std::move(meta_); }
    // The table's statement ends with the builder itself: BEGIN_CLASS(T) .Field(...);
    operator TMetaClass() { return Build(); }

private:
    template <typename W> ClassBuilder& add(const char* name, W write)
    {
        TPropertyInfo p;
        p.Name = name;
        // The cast is unchecked: the object must be a T or derived from it. The closure holds its
        // own copy of write, because the builder is gone by the time a form is read.
        p.Write = [write](TObject* o, const FormValue& v, TReaderContext& ctx) { write(*static_cast<T*>(o), v, ctx); };
        meta_.Properties.push_back(std::move(p));
        return *this;
    }

    TMetaClass meta_;
};

// Opens a function and leaves its declaration unfinished; the chained calls and their semicolon
// complete it, and END_CLASS returns the result. Being a static local, the metaclass is built
// once, on first use, so classes may refer to each other's StaticClass whatever order their files
// are initialized in.
#define BEGIN_CLASS(T)                                                                                                 \
    const TMetaClass& T::StaticClass()                                                                                 \
    {                                                                                                                  \
        static const TMetaClass meta = ClassBuilder<T>(#T)
#define END_CLASS                                                                                                      \
    return meta;                                                                                                       \
    }
