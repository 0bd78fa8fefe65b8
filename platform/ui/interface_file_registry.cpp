/*
 * Runs registered interface-file builders and connects their outlets. load copies the builder
 * under the mutex and runs it with a new InterfaceLoadContext for the owner. It then sends
 * awakeFromNib to the objects the context gathered and answers its top-level list. The context
 * records each object other than the owner once and passes outlet connections to connect, which
 * throws when the target has no outlet receiver or rejects the name.
 */
#include "platform/ui/interface_file_registry.h"

#include <algorithm>

#include "platform/foundation/exception.h"

namespace platform::ui {

namespace {

void connect(const InterfaceObject& target, const std::string& name, const InterfaceObject& object,
             const std::string& fileName) {
    const auto& receiver = target.outletReceiver();
    // An empty owner, or an object that is not an OutletReceiver, has no receiver, so this throws
    // before anything is set.
    if (!receiver) {
        throw Exception("NSUnknownKeyException", "interface file \"" + fileName +
                                                     "\": no object to receive the outlet \"" +
                                                     name + "\"");
    }
    if (!receiver->setOutlet(name, object)) {
        throw Exception("NSUnknownKeyException",
                        "interface file \"" + fileName +
                            "\": the class is not key value coding-compliant "
                            "for the key " +
                            name + ".");
    }
}

}  // namespace

InterfaceLoadContext::InterfaceLoadContext(std::string fileName, InterfaceObject owner)
    : fileName_(std::move(fileName)), owner_(std::move(owner)) {}

void InterfaceLoadContext::add(const InterfaceObject& object) {
    if (!object) return;
    if (object == owner_) return;  // the owner is not an object of the file
    // Deduplicating here is what gives each object a single awakeFromNib.
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end())
        objects_.push_back(object);
}

void InterfaceLoadContext::addTopLevel(const InterfaceObject& object) {
    if (!object) return;
    add(object);
    // The top-level list is not deduplicated: adding an object twice lists it twice, though it is
    // awoken once.
    topLevel_.push_back(object);
}

void InterfaceLoadContext::setOutlet(const std::string& name, const InterfaceObject& object) {
    connect(owner_, name, object, fileName_);
}

void InterfaceLoadContext::setOutlet(const InterfaceObject& target, const std::string& name,
                                     const InterfaceObject& object) {
    connect(target, name, object, fileName_);
}

InterfaceFileRegistry& InterfaceFileRegistry::shared() {
    static InterfaceFileRegistry registry;
    return registry;
}

void InterfaceFileRegistry::registerFile(const std::string& name, InterfaceFileBuilder builder) {
    std::lock_guard lock(mutex_);
    builders_[name] = std::move(builder);
}

void InterfaceFileRegistry::unregisterFile(const std::string& name) {
    std::lock_guard lock(mutex_);
    builders_.erase(name);
}

bool InterfaceFileRegistry::hasFile(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return builders_.count(name) != 0;
}

std::vector<InterfaceObject> InterfaceFileRegistry::load(const std::string& name,
                                                         const InterfaceObject& owner) const {
    InterfaceFileBuilder builder;
    {
        std::lock_guard lock(mutex_);
        auto it = builders_.find(name);
        // Copied so the lock can be released before the builder runs; unregistering the name
        // meanwhile does not affect this load.
        if (it != builders_.end()) builder = it->second;
    }
    if (!builder) {
        throw Exception("NSInternalInconsistencyException",
                        "Could not load NIB in bundle with name '" + name + "'");
    }
    // The builder runs outside the lock: it may load other files (or register some).
    InterfaceLoadContext context(name, owner);
    builder(context);
    // A copy: awakeFromNib may load further files, but not change this list.
    const auto objects = context.objects();
    // Objects are awoken in the order they were registered, after the builder has made all its
    // connections.
    for (const auto& object : objects) object.awakeFromNib();
    return context.topLevelObjects();
}

void InterfaceFileRegistry::resetForTesting() {
    std::lock_guard lock(mutex_);
    builders_.clear();
}

}  // namespace platform::ui
