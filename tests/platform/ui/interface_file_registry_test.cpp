/*
 * Tests InterfaceFileRegistry, which maps a file name to a builder run on each load. The builder
 * creates objects through an InterfaceLoadContext, marks some as top level, and connects outlets
 * either on the owner passed to load or on objects it made. load returns the top-level objects.
 * Only after every outlet is connected does each made object get awakeFromNib, in creation order,
 * and the owner is never awoken. Bad outlets, a missing owner and unknown names throw Exception.
 * The registry is shared, so each test resets it and the awakening log.
 */
#include "platform/ui/interface_file_registry.h"

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"

namespace platform::ui {
namespace {

// Records each awakeFromNib call in order; it is cleared before every test.
std::vector<std::string> awakenings;

// A view of a file that records its awakening and what its outlets held by then.
class Panel : public View, public OutletReceiver {
  public:
    explicit Panel(std::string name) : name_(std::move(name)) {}
    // Accepts only the button outlet and refuses any other name with false.
    bool setOutlet(const std::string& outlet, const InterfaceObject& object) override {
        if (outlet != "button") return false;
        button = object.as<Button>();
        return true;
    }
    void awakeFromNib() override {
        awakenings.push_back(name_ + (button ? " with button" : " without button"));
    }
    std::shared_ptr<Button> button;

  private:
    std::string name_;
};

// An owner that is neither a view nor a controller.
class Owner : public OutletReceiver {
  public:
    bool setOutlet(const std::string& outlet, const InterfaceObject& object) override {
        if (outlet == "panel") {
            panel = object.as<Panel>();
            return true;
        }
        return false;
    }
    // This is not an override, and the tests expect the owner never to appear in the log.
    void awakeFromNib() { awakenings.push_back("owner"); }
    std::shared_ptr<Panel> panel;
};

// A plain object of a file with its own awakening.
struct Formatter {
    // A plain struct with no base, yet the first test still expects its awakening in the log.
    void awakeFromNib() { awakenings.push_back("formatter"); }
};

// A bar class of a project's own, loaded by a file.
class FileBar : public NavigationBar {
  public:
    void awakeFromNib() override { awakenings.push_back("bar"); }
};

class InterfaceFileRegistryTest : public ::testing::Test {
  protected:
    // The log and the shared registry are cleared here and again in TearDown, so files registered
    // by one test do not reach the next.
    void SetUp() override {
        awakenings.clear();
        InterfaceFileRegistry::shared().resetForTesting();
    }
    void TearDown() override { InterfaceFileRegistry::shared().resetForTesting(); }

    InterfaceFileRegistry& registry() { return InterfaceFileRegistry::shared(); }
};

TEST_F(InterfaceFileRegistryTest, BuilderConnectsOutletsAndEveryObjectAwakesOnceAfterwards) {
    registry().registerFile("PanelFile", [](InterfaceLoadContext& file) {
        auto panel = file.makeTopLevel<Panel>("panel");
        auto button = file.make<Button>();
        panel->addSubview(button);
        file.add(panel);  // a second registration of the same object changes nothing
        file.makeTopLevel<Formatter>();
        // The two-argument form sets an outlet on the owner passed to load. The three-argument
        // form sets one on an object made by the builder.
        file.setOutlet("panel", panel);
        file.setOutlet(panel, "button", button);
    });
    auto owner = std::make_shared<Owner>();
    const auto objects = registry().load("PanelFile", owner);

    // Only the two top-level objects come back, the panel and then the formatter. The button made
    // with make is not among them.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(owner->panel, objects[0].as<Panel>());
    ASSERT_NE(owner->panel, nullptr);
    ASSERT_NE(owner->panel->button, nullptr);
    EXPECT_EQ(owner->panel->button->superview(), owner->panel);
    // Awoken in the order made, with the outlets already connected, never the owner.
    EXPECT_EQ(awakenings, (std::vector<std::string>{"panel with button", "formatter"}));
    // as<T> yields null when the object is of another type.
    EXPECT_NE(objects[1].as<Formatter>(), nullptr);
    EXPECT_EQ(objects[1].as<Panel>(), nullptr);
    EXPECT_EQ(objects[0].as<Formatter>(), nullptr);

    // Each load makes new objects.
    const auto again = registry().load("PanelFile", owner);
    EXPECT_NE(again[0].get(), objects[0].get());
    // The second load awoke two more objects, giving four entries.
    EXPECT_EQ(awakenings.size(), 4u);
}

TEST_F(InterfaceFileRegistryTest, FirstTopLevelObjectByClass) {
    registry().registerFile("Button", [](InterfaceLoadContext& file) {
        file.makeTopLevel<Button>(Rect(0, 0, 40, 30));
        file.makeTopLevel<View>();
    });
    // loadFirst returns a top-level object of the asked type, subclasses included. It returns null
    // when no such object exists or the file makes nothing.
    EXPECT_NE(registry().loadFirst<Button>("Button"), nullptr);
    EXPECT_NE(registry().loadFirst<View>("Button"), nullptr);  // a Button is a View
    EXPECT_EQ(registry().loadFirst<NavigationController>("Button"), nullptr);
    registry().registerFile("Nothing", [](InterfaceLoadContext&) {});
    EXPECT_EQ(registry().loadFirst<View>("Nothing"), nullptr);
}

TEST_F(InterfaceFileRegistryTest, ControllerFileWithItsOwnBarClass) {
    registry().registerFile("OwnNavigation", [](InterfaceLoadContext& file) {
        auto navigation = file.makeTopLevel<NavigationController>();
        auto bar = file.make<FileBar>();
        // Setting the controller's navigationBar outlet installs the file's bar, and the
        // controller is expected to become the bar's delegate.
        file.setOutlet(navigation, "navigationBar", bar);
    });
    auto navigation = registry().loadFirst<NavigationController>("OwnNavigation");
    ASSERT_NE(navigation, nullptr);
    auto bar = std::dynamic_pointer_cast<FileBar>(navigation->navigationBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->delegate(), navigation);
    // Only the bar logs an awakening; the controller records nothing.
    EXPECT_EQ(awakenings, std::vector<std::string>{"bar"});
}

TEST_F(InterfaceFileRegistryTest, BadConnectionsAndUnknownFilesAreClearErrors) {
    struct Case {
        const char* name;
        // The builders here are lambdas stored as InterfaceFileBuilder, so each case can be
        // registered under its own name.
        InterfaceFileBuilder builder;
        const char* error;
    };
    const Case cases[] = {
        {"UnknownOutlet",
         [](InterfaceLoadContext& file) { file.setOutlet("nothing", file.make<View>()); },
         "NSUnknownKeyException"},
        {"OutletOfAPlainView",
         [](InterfaceLoadContext& file) {
             file.setOutlet(file.make<View>(), "button", file.make<Button>());
         },
         "NSUnknownKeyException"},
    };
    auto owner = std::make_shared<Owner>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry().registerFile(c.name, c.builder);
        try {
            registry().load(c.name, owner);
            // This is reached only if load returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.name(), c.error);
        }
    }
    // Without an owner, the owner's outlets cannot be connected.
    registry().registerFile("NeedsOwner", [](InterfaceLoadContext& file) {
        file.setOutlet("panel", file.make<Panel>("p"));
    });
    // The panel outlet belongs to the owner, and load was called without one.
    EXPECT_THROW(registry().load("NeedsOwner"), Exception);
    // The panel made before the throw was never awoken.
    EXPECT_TRUE(awakenings.empty());  // a failed load wakes nothing

    EXPECT_FALSE(registry().hasFile("Missing"));
    EXPECT_THROW(registry().load("Missing"), Exception);
    registry().unregisterFile("NeedsOwner");
    EXPECT_FALSE(registry().hasFile("NeedsOwner"));
}

TEST_F(InterfaceFileRegistryTest, FileMayLoadAnotherFile) {
    registry().registerFile("Inner",
                            [](InterfaceLoadContext& file) { file.makeTopLevel<Panel>("inner"); });
    // this is captured so the builder can reach registry().
    registry().registerFile("Outer", [this](InterfaceLoadContext& file) {
        auto outer = file.makeTopLevel<Panel>("outer");
        // The inner load finishes and awakens its panel while the outer builder is still running.
        // The outer panel awakes only after the outer builder returns, so the inner entry comes
        // first.
        outer->addSubview(registry().loadFirst<Panel>("Inner"));
    });
    auto outer = registry().loadFirst<Panel>("Outer");
    ASSERT_EQ(outer->subviews().size(), 1u);
    EXPECT_EQ(awakenings,
              (std::vector<std::string>{"inner without button", "outer without button"}));
}

}  // namespace
}  // namespace platform::ui
