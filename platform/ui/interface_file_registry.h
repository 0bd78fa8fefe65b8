#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class InterfaceObject;
class ViewController;

// An object whose outlets an interface file can connect by name (a controller, or any view or
// object that owns a file). Answers false for a name it does not know.
class OutletReceiver {
  public:
    virtual ~OutletReceiver() = default;
    virtual bool setOutlet(const std::string& name, const InterfaceObject& object) = 0;
};

// One object of an interface file (or its owner), whatever its class: a view, a controller, or
// any other object held by std::shared_ptr. Copies share the object.
class InterfaceObject {
  public:
    InterfaceObject() = default;
    InterfaceObject(std::nullptr_t) {}
    template <class T>
    InterfaceObject(std::shared_ptr<T> object);

    explicit operator bool() const { return static_cast<bool>(object_); }
    const std::shared_ptr<void>& get() const { return object_; }
    // The class the object was handed over as (its static type).
    const std::type_info& type() const { return *type_; }

    // The object as a view or a controller (nullptr when it is not one).
    const std::shared_ptr<View>& view() const { return view_; }
    const std::shared_ptr<ViewController>& controller() const { return controller_; }
    const std::shared_ptr<OutletReceiver>& outletReceiver() const { return receiver_; }

    // The object as T: views and controllers by dynamic cast, other objects when T is the
    // class they were handed over as. nullptr when it is none of these.
    template <class T>
    std::shared_ptr<T> as() const;

    // Sends awakeFromNib when the object's class has one.
    void awakeFromNib() const {
        if (awake_) awake_();
    }

    friend bool operator==(const InterfaceObject& a, const InterfaceObject& b) {
        return a.object_ == b.object_;
    }

  private:
    std::shared_ptr<void> object_;
    const std::type_info* type_ = &typeid(void);
    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> controller_;
    std::shared_ptr<OutletReceiver> receiver_;
    std::function<void()> awake_;
};

// What a builder works with while it makes the objects of one interface file: the owner, the
// objects made so far, the top-level list, and outlet connection by name.
class InterfaceLoadContext {
  public:
    InterfaceLoadContext(std::string fileName, InterfaceObject owner);

    const std::string& fileName() const { return fileName_; }
    // The file's owner (empty when loaded without one).
    const InterfaceObject& owner() const { return owner_; }

    // Makes an object of the file; it gets awakeFromNib once the builder has finished.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        add(InterfaceObject(object));
        return object;
    }
    // Makes an object and puts it in the top-level list too.
    template <class T, class... Args>
    std::shared_ptr<T> makeTopLevel(Args&&... args) {
        auto object = make<T>(std::forward<Args>(args)...);
        addTopLevel(InterfaceObject(object));
        return object;
    }
    // Registers an object made elsewhere as an object of the file (each object once).
    void add(const InterfaceObject& object);
    // Appends to the top-level list (registering the object too).
    void addTopLevel(const InterfaceObject& object);

    // Connects the owner's outlet `name`. Throws platform::Exception ("NSUnknownKeyException")
    // when there is no owner or the owner does not know the name.
    void setOutlet(const std::string& name, const InterfaceObject& object);
    // Connects an outlet of another object of the file (same rules).
    void setOutlet(const InterfaceObject& target, const std::string& name,
                   const InterfaceObject& object);

    const std::vector<InterfaceObject>& topLevelObjects() const { return topLevel_; }
    const std::vector<InterfaceObject>& objects() const { return objects_; }

  private:
    std::string fileName_;
    InterfaceObject owner_;
    std::vector<InterfaceObject> objects_;
    std::vector<InterfaceObject> topLevel_;
};

// Makes the objects of one interface file: views, controllers and other objects, their
// outlets, actions and delegates. Top-level objects go into the context's list in order.
using InterfaceFileBuilder = std::function<void(InterfaceLoadContext& context)>;

// The interface files of the application: builders registered by file name.
//
// Loading a file runs its builder with the owner, then sends awakeFromNib to every object the
// builder registered (in the order registered, once each; never to the owner), and answers the
// top-level objects. A view controller initialised with a file name loads it this way, as the
// file's owner, when its view is first asked for.
//
// Registration and loading are meant for the main thread; registration is also safe from others.
class InterfaceFileRegistry {
  public:
    static InterfaceFileRegistry& shared();

    // Registers (or replaces) the builder of `name`.
    void registerFile(const std::string& name, InterfaceFileBuilder builder);
    void unregisterFile(const std::string& name);
    bool hasFile(const std::string& name) const;

    // Loads the file and answers its top-level objects. Throws platform::Exception
    // ("NSInternalInconsistencyException") for a name that is not registered; an exception from
    // the builder leaves through this call, and then nothing is awoken.
    std::vector<InterfaceObject> load(const std::string& name,
                                      const InterfaceObject& owner = {}) const;
    // The first top-level object as T (nullptr when the file has none or it is not a T).
    template <class T>
    std::shared_ptr<T> loadFirst(const std::string& name, const InterfaceObject& owner = {}) const {
        auto objects = load(name, owner);
        return objects.empty() ? nullptr : objects.front().as<T>();
    }

    // Forgets every registered file.
    void resetForTesting();

  private:
    InterfaceFileRegistry() = default;

    mutable std::mutex mutex_;
    std::map<std::string, InterfaceFileBuilder> builders_;
};

// --- InterfaceObject templates ---

template <class T>
InterfaceObject::InterfaceObject(std::shared_ptr<T> object) {
    if (!object) return;
    type_ = &typeid(T);
    if constexpr (std::is_base_of_v<View, T>) {
        view_ = object;
    } else if constexpr (std::is_polymorphic_v<T>) {
        view_ = std::dynamic_pointer_cast<View>(object);
    }
    // Controllers are recognised by their static class (ViewController may be incomplete here).
    if constexpr (std::is_base_of_v<ViewController, T>) controller_ = object;
    if constexpr (std::is_base_of_v<OutletReceiver, T>) {
        receiver_ = object;
    } else if constexpr (std::is_polymorphic_v<T>) {
        receiver_ = std::dynamic_pointer_cast<OutletReceiver>(object);
    }
    if constexpr (requires(T & t) { t.awakeFromNib(); }) {
        T* raw = object.get();
        awake_ = [raw] { raw->awakeFromNib(); };
    }
    object_ = std::move(object);
}

template <class T>
std::shared_ptr<T> InterfaceObject::as() const {
    if (!object_) return nullptr;
    if constexpr (std::is_base_of_v<View, T>) {
        return std::dynamic_pointer_cast<T>(view_);
    } else if constexpr (std::is_base_of_v<ViewController, T>) {
        return std::dynamic_pointer_cast<T>(controller_);
    } else {
        if (*type_ == typeid(T)) return std::static_pointer_cast<T>(object_);
        if constexpr (std::is_base_of_v<OutletReceiver, T>)
            return std::dynamic_pointer_cast<T>(receiver_);
        return nullptr;
    }
}

}  // namespace platform::ui
