/*
 * Runs an application on the simulated platform and drives it one command line at a time. `launch`
 * sets up the device folder, starts the bundled demo site unless `--site` names one, and takes the
 * delegate through launching into the active state. Each line goes through `execute`, which parses
 * it and dispatches through `run`'s table to a handler that acts through the touch driver or the
 * shared `Application`. After a command, `report` settles the main executor, answers push
 * registrations, prints new records and saved photos, and reprints the screen. `snapshot_` keeps
 * the last printed screen, whose numbered elements later commands refer to. In scripted mode a
 * manual clock and a fixed random seed make each run repeatable.
 */
#include "app/simulator.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/foundation/activity.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/random.h"
#include "platform/services/network_status.h"
#include "platform/services/pasteboard.h"
#include "platform/services/photo_library.h"
#include "platform/simulator/idle.h"
#include "platform/simulator/screen_painter.h"
#include "platform/simulator/screen_reader.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kalvani::app {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace sim = platform::simulator;
using platform::graphics::Point;

namespace {

// A command that cannot settle in this much real time is reported as such.
constexpr double kSettleSeconds = 30;
// Scripted waits move the clock in steps of at most this, settling after each, so that work
// started by a timer runs before later timers fire.
constexpr double kWaitStep = 0.05;
// How far `pull` drags a scroll view past its top: beyond the 65 points that arm a
// pull-to-refresh header.
constexpr float kPullDistance = 80;
// A swipe's stroke and the moves of drags and scrolls.
constexpr float kSwipeDistance = 100;
// How many positions a drag moves the finger through, evenly spaced from its start to its end.
constexpr int kDragMoves = 4;
// How long a drag takes.
constexpr float kDragSeconds = 0.4f;
// The length of a device token; `unhex` accepts only exactly twice this many hex digits.
constexpr std::size_t kDeviceTokenBytes = 32;
// While the demo site's broadcast runs, it adds a message this often, on the simulator's clock
// (real time, or the script's waits).
constexpr std::chrono::seconds kLivePace{20};
// Seeds the random numbers in scripted mode only, so a script draws the same values each run.
constexpr std::uint64_t kScriptRandomSeed = 2012;
// The bundled site's port for a new device folder, while it is free. The port a device's site
// was first served on is kept in its folder (kSitePortFile below its Library), so that the
// addresses the application stored (its pictures' among them) answer in every later session.
constexpr std::uint16_t kBundledSitePort = 29317;
// Appended to the device's home folder; `readPort` reads this file and `startSite` writes it.
constexpr const char* kSitePortFile = "/Library/Simulator/site-port";
// The title of the back buttons of the screens and popups.
constexpr const char* kBackTitle = "Назад";

// Turns one application record into a line of output. An empty result means there is nothing to
// print, and `report` skips it.
std::string recordLine(const ui::ApplicationRecord& record) {
    using Kind = ui::ApplicationRecord::Kind;
    switch (record.kind) {
        case Kind::OpenURL:
            return "opened URL: " + sim::visibleText(record.url);
        case Kind::RegisterForRemoteNotifications: {
            std::string types;
            // `value` is a bit mask, and each type that is set adds a word with a leading space.
            // For example, Alert with Badge gives " alert badge", while no bits give " none".
            if (record.value & ui::RemoteNotificationType::Alert) types += " alert";
            if (record.value & ui::RemoteNotificationType::Sound) types += " sound";
            if (record.value & ui::RemoteNotificationType::Badge) types += " badge";
            return "registered for remote notifications:" + (types.empty() ? " none" : types);
        }
        case Kind::BadgeNumber:
            return "icon badge: " + std::to_string(record.value);
        case Kind::CancelAllLocalNotifications:
            return "local notifications cancelled";
        case Kind::NetworkActivityIndicator:
            return {};  // the screen shows it
    }
    // Reached only for a kind value outside the enumerators the switch lists.
    return {};
}

// Writes each byte as two lowercase hex digits, high half first, so 0x3f gives "3f". An empty
// vector gives an empty string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (auto byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The inverse of `hex`, for device tokens only. Anything but exactly 64 digits from 0-9 and
// lowercase a-f, including uppercase digits, yields nullopt.
std::optional<std::vector<std::uint8_t>> unhex(const std::string& text) {
    if (text.size() != 2 * kDeviceTokenBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Returns nullopt for a missing file, text that does not start with digits, or a value of 0 or
// above 65535. `from_chars` stops at the first non-digit, so the trailing newline `startSite`
// writes is accepted.
std::optional<std::uint16_t> readPort(const std::string& path) {
    const auto text = platform::FileManager::readFile(path);
    if (!text) return std::nullopt;
    unsigned value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, problem] = std::from_chars(text->data(), end, value);
    if (problem != std::errc() || stop == text->data() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Whether typed text goes into the view: a text field, or a text view that can be edited.
bool takesText(const ui::View* view) {
    // Any text field takes text, whether or not it is editable. A text view takes text only while
    // it is editable.
    if (dynamic_cast<const ui::TextField*>(view)) return true;
    const auto* textView = dynamic_cast<const ui::TextView*>(view);
    return textView && textView->isEditable();
}

// Where the view lies in the order the window draws its views: the index of each of its
// ancestors among its siblings, from the window down. A view drawn later (in front) answers
// a greater sequence.
std::vector<std::size_t> drawingOrder(const ui::View& view) {
    // The result is compared lexicographically, so [0,2] is in front of [0,1,5]. A view with no
    // superview gets an empty sequence, which is behind every other.
    std::vector<std::size_t> order;
    const ui::View* child = &view;
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        const auto& siblings = parent->subviews();
        const auto at =
            std::find_if(siblings.begin(), siblings.end(),
                         [child](const auto& sibling) { return sibling.get() == child; });
        order.push_back(static_cast<std::size_t>(at - siblings.begin()));
        child = parent.get();
    }
    std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace

// Keeps references to the host and both streams, so all three must outlive the simulator.
Simulator::Simulator(ApplicationHost& host, Options options, Mode mode, std::ostream& out,
                     std::ostream& err)
    : host_(host), options_(std::move(options)), mode_(mode), out_(out), err_(err) {}

Simulator::~Simulator() {
    // Termination runs first, while the driver and the site still exist. The site stops last,
    // after any unseen work that may still be transferring has finished.
    terminate();
    finishUnseenWork();
    driver_.reset();
    if (site_) site_->stop();
}

// Returns nullopt once the application is running and its first screen is printed. It returns exit
// status 2 when the site, the picture folder, the device or the launch fails.
std::optional<int> Simulator::launch() {
    // libcurl is loaded by the first transfer, on the thread that makes it; a launch whose
    // first screen needs none (a store of news, no update due) prints it without the library.
    auto& executor = platform::MainExecutor::shared();
    executor.adoptCurrentThread();
    if (mode_ == Mode::Scripted) {
        // The manual clock starts at the real time floored to a whole second.
        const double start = std::floor(platform::Clock::installed()->currentTime());
        platform::Clock::install(std::make_shared<platform::ManualClock>(start));
        // The same script draws the same random numbers (the tablet's page sizes and layouts).
        platform::seedRandom(kScriptRandomSeed);
    }

    DeviceSetup setup;
    setup.device = options_.device;
    setup.home = options_.home ? *options_.home : defaultHome(options_);
    setup.cloudFolder = options_.cloud ? *options_.cloud : defaultCloud();
    {
        std::error_code error;
        // This is checked before `prepare` can create the folder. A missing or empty home counts
        // as a fresh device, which `runRequire` tests.
        freshDevice_ = !fs::exists(setup.home, error) || fs::is_empty(setup.home, error);
    }
    // With `--site`, no bundled site is started, and `site_` stays null.
    if (options_.site) {
        setup.site = SiteAddresses::forSite(*options_.site);
    } else if (!startSite(setup.home, setup.site)) {
        return 2;
    }
    // The picture folder is made before the application launches, so that a bad folder stops the
    // run before any screen is printed.
    if (options_.pngDir) {
        std::error_code error;
        std::filesystem::create_directories(*options_.pngDir, error);
        if (error || !std::filesystem::is_directory(*options_.pngDir)) {
            err_ << "kalvani: cannot make the picture folder " << *options_.pngDir << "\n";
            return 2;
        }
    }

    // A null delegate means the device refused; `refusal` carries the reason when there is one.
    auto launch = host_.prepare(setup);
    if (!launch.delegate) {
        err_ << "kalvani: " << (launch.refusal.empty() ? "the device cannot start" : launch.refusal)
             << "\n";
        return 2;
    }
    delegate_ = launch.delegate;
    driver_ = std::make_unique<ui::TouchDriver>();

    // Process entry, as the platform starts an application: inactive while it launches,
    // then active.
    auto& application = ui::Application::shared();
    application.setDelegate(delegate_);
    application.setApplicationState(ui::ApplicationState::Inactive);
    // An exception while launching ends the run with status 2. Because `launched_` stays false,
    // `terminate` then does nothing.
    try {
        delegate_->didFinishLaunchingWithOptions(application, ui::LaunchOptions{});
        application.setApplicationState(ui::ApplicationState::Active);
        delegate_->applicationDidBecomeActive(application);
    } catch (const std::exception& e) {
        err_ << "kalvani: the application failed to start: " << e.what() << "\n";
        return 2;
    }
    launched_ = true;
    // The first report also answers any push registration made while launching, and prints the
    // first screen.
    report(/*printScreen=*/true);
    return std::nullopt;
}

// Serves the bundled site on the port kept in the device folder, or on `kBundledSitePort` for a
// new folder. If that port is taken, it serves on any free port. A port is written to the folder
// only when none was kept, so a new folder whose default port was busy keeps its fallback port
// from then on.
bool Simulator::startSite(const std::string& home, SiteAddresses& addresses) {
    const std::string portFile = home + kSitePortFile;
    const auto kept = readPort(portFile);
    BundledSiteOptions siteOptions;
    // The clock is read on each call, so in scripted mode the broadcast's pace follows the manual
    // clock and the script's waits.
    siteOptions.clock = [] { return platform::Clock::now(); };
    siteOptions.livePace = kLivePace;
    siteOptions.port = kept.value_or(kBundledSitePort);
    std::string error;
    site_ = startBundledSite(siteOptions, error);
    if (!site_) {
        // The port is taken (another session, another program): any free one, for this run.
        siteOptions.port = 0;
        site_ = startBundledSite(siteOptions, error);
        // The note is printed only when a kept port was lost, because only then do stored
        // addresses point elsewhere.
        if (site_ && kept) {
            out_ << "note: the demo site's port " << *kept << " is taken; it serves on port "
                 << site_->port() << " for this run, and pictures stored before do not load\n";
        }
    }
    if (!site_) {
        err_ << "kalvani: the demo site cannot start: " << error << "\n";
        return false;
    }
    if (!kept) {
        std::error_code ignored;
        fs::create_directories(fs::path(portFile).parent_path(), ignored);
        platform::FileManager::writeFileAtomically(portFile, std::to_string(site_->port()) + "\n");
    }
    // `forSite` derives the addresses from the base URL. The live blog and store page addresses
    // then come from the running site itself.
    addresses = SiteAddresses::forSite(site_->baseUrl());
    addresses.liveBlogBaseUrl = site_->liveBlogBaseUrl();
    addresses.storePageUrl = site_->storePageUrl();
    return true;
}

// Parses and runs one line. Errors reach `err_` only when the outcome is BadInput. `errorOut`,
// when given, receives the error text, which is empty on success. A Nothing command runs no
// handler and is Done.
Simulator::Outcome Simulator::execute(const std::string& line, std::string* errorOut) {
    std::string error;
    const ParsedCommand parsed = parseCommand(line);
    Outcome outcome = Outcome::Done;
    if (!parsed.error.empty()) {
        error = parsed.error;
        outcome = Outcome::BadInput;
    } else if (parsed.command.kind != Command::Kind::Nothing) {
        try {
            outcome = run(parsed.command, error);
        } catch (const platform::Exception& e) {
            error = std::string("the application raised ") + e.what();
            outcome = Outcome::BadInput;
        } catch (const std::exception& e) {
            error = std::string("the command failed: ") + e.what();
            outcome = Outcome::BadInput;
        }
    }
    if (outcome == Outcome::BadInput) {
        err_ << error << "\n";
        err_.flush();
    }
    if (errorOut) *errorOut = error;
    return outcome;
}

// Looks up the command's handler by kind. It refuses commands that touch the screen while the
// application is in the background, and it prints the screen only after a handler returns Done.
Simulator::Outcome Simulator::run(const Command& command, std::string& error) {
    using Kind = Command::Kind;
    // What each command does, in the order of Command::Kind. `touches`: the command acts on
    // the screen, which the application in the background does not show. `printsScreen`: once
    // the command is done, the screen is printed.
    struct CommandHandler {
        Kind kind;
        bool touches;
        bool printsScreen;
        Outcome (Simulator::*handle)(const Command&, std::string&);
    };
    // Indexed directly by `Command::Kind`. The two static_asserts below hold the table to one
    // entry per kind, in enum order, so adding a kind without a row fails to compile.
    static constexpr CommandHandler kHandlers[] = {
        {Kind::Nothing, false, false, &Simulator::runNothing},
        {Kind::Tap, true, true, &Simulator::runTap},
        {Kind::DoubleTap, true, true, &Simulator::runDoubleTap},
        {Kind::Swipe, true, true, &Simulator::runSwipe},
        {Kind::Drag, true, true, &Simulator::runDrag},
        {Kind::Scroll, true, true, &Simulator::runScrollOrPull},
        {Kind::Pull, true, true, &Simulator::runScrollOrPull},
        {Kind::Type, true, true, &Simulator::runType},
        {Kind::Back, true, true, &Simulator::runBack},
        {Kind::Rotate, true, true, &Simulator::runRotate},
        {Kind::Wait, false, true, &Simulator::runWait},
        {Kind::Push, false, true, &Simulator::runPush},
        {Kind::Background, false, true, &Simulator::runBackground},
        {Kind::Activate, false, true, &Simulator::runActivate},
        {Kind::Network, false, true, &Simulator::runNetwork},
        {Kind::Screenshot, false, false, &Simulator::runScreenshot},
        {Kind::Paste, false, false, &Simulator::runPaste},
        {Kind::Require, false, false, &Simulator::runRequire},
        {Kind::Show, false, true, &Simulator::runNothing},
        {Kind::Help, false, false, &Simulator::runHelp},
        {Kind::Quit, false, false, &Simulator::runQuit},
    };
    // This counts on Quit being the last kind.
    static_assert(std::size(kHandlers) == static_cast<std::size_t>(Kind::Quit) + 1,
                  "every command has a handler");
    static_assert(
        [] {
            for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
                if (kHandlers[i].kind != static_cast<Kind>(i)) return false;
            }
            return true;
        }(),
        "the handlers are in the order of Command::Kind");

    const CommandHandler& handler = kHandlers[static_cast<std::size_t>(command.kind)];
    if (handler.touches && inBackground()) {
        error = "the application is in the background (activate returns to it)";
        return Outcome::BadInput;
    }
    const Outcome outcome = (this->*handler.handle)(command, error);
    // A failed command leaves `snapshot_` as it was, so element numbers keep referring to the last
    // printed screen.
    if (outcome == Outcome::Done && handler.printsScreen) report(/*printScreen=*/true);
    return outcome;
}

bool Simulator::inBackground() const {
    return ui::Application::shared().applicationState() == ui::ApplicationState::Background;
}

Simulator::Outcome Simulator::runNothing(const Command&, std::string&) {
    return Outcome::Done;
}

Simulator::Outcome Simulator::runHelp(const Command&, std::string&) {
    out_ << commandHelp();
    out_.flush();
    return Outcome::Done;
}

Simulator::Outcome Simulator::runQuit(const Command&, std::string&) {
    // The application is terminated here, so `runScript` returns on Quit without terminating
    // again. `terminate` ignores a second call anyway.
    terminate();
    return Outcome::Quit;
}

Simulator::Outcome Simulator::runPaste(const Command&, std::string&) {
    const auto text = platform::services::Pasteboard::general().string();
    out_ << "pasteboard: "
         << (text ? "\"" + sim::visibleText(*text) + "\"" : std::string("(empty)")) << "\n";
    out_.flush();
    return Outcome::Done;
}

// Without a point, the command names an element. A point must lie inside the key window's bounds,
// and with no window the size is zero and every point is rejected.
Simulator::Outcome Simulator::runTap(const Command& command, std::string& error) {
    if (!command.hasPoint) {
        return tapElement(*command.element, error) ? Outcome::Done : Outcome::BadInput;
    }
    auto win = window();
    const auto size = win ? win->bounds().size : platform::graphics::Size{};
    if (command.x < 0 || command.y < 0 || command.x >= size.width || command.y >= size.height) {
        error = "the point is off the screen (" + std::to_string(int(size.width)) + " x " +
                std::to_string(int(size.height)) + " points)";
        return Outcome::BadInput;
    }
    driver_->tap(Point{command.x, command.y});
    return Outcome::Done;
}

Simulator::Outcome Simulator::runDoubleTap(const Command& command, std::string& error) {
    const auto* element = findElement(*command.element, error);
    if (!element) return Outcome::BadInput;
    driver_->doubleTap(element->point);
    return Outcome::Done;
}

// Starts at the named element, or at the window's centre. With neither, it starts at the default
// point.
Simulator::Outcome Simulator::runSwipe(const Command& command, std::string& error) {
    Point start;
    if (command.element) {
        const auto* element = findElement(*command.element, error);
        if (!element) return Outcome::BadInput;
        start = element->point;
    } else if (auto win = window()) {
        start = Point{win->bounds().width() / 2, win->bounds().height() / 2};
    }
    driver_->swipe(start, command.direction, kSwipeDistance);
    return Outcome::Done;
}

Simulator::Outcome Simulator::runDrag(const Command& command, std::string& error) {
    const auto* element = findElement(*command.element, error);
    if (!element) return Outcome::BadInput;
    // The finger moves steadily (its velocity says which way it goes) and comes to rest before
    // it lifts.
    const Point velocity{command.x / kDragSeconds, command.y / kDragSeconds};
    std::vector<ui::TouchDriver::PanStep> moves;
    for (int i = 1; i <= kDragMoves; ++i) {
        const float part = static_cast<float>(i) / kDragMoves;
        moves.push_back(
            {Point{element->point.x + command.x * part, element->point.y + command.y * part},
             i == kDragMoves ? Point{} : velocity});
    }
    driver_->pan(element->point, moves);
    return Outcome::Done;
}

// Scroll drags the scroll view by the command's y. Pull drags it so that its offset reaches 80
// points beyond its minimum.
Simulator::Outcome Simulator::runScrollOrPull(const Command& command, std::string& error) {
    const auto* element = findElement(*command.element, error);
    if (!element) return Outcome::BadInput;
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(element->view.lock());
    if (!scroll) {
        error = "element " + std::to_string(*command.element) + " does not scroll";
        return Outcome::BadInput;
    }
    if (command.kind == Command::Kind::Scroll) {
        scroll->simulateDrag(Point{0, command.y});
    } else {
        // For example, with a minimum offset of 0 and a current offset of 120, the target is -80,
        // and the drag is -200.
        const float target = scroll->minimumContentOffset().y - kPullDistance;
        scroll->simulateDrag(Point{0, target - scroll->contentOffset().y});
    }
    return Outcome::Done;
}

Simulator::Outcome Simulator::runType(const Command& command, std::string& error) {
    return typeInto(command, error) ? Outcome::Done : Outcome::BadInput;
}

Simulator::Outcome Simulator::runBack(const Command&, std::string& error) {
    // A back button drawn on the screen is preferred. Only without one does `goBack` look for a
    // navigation controller, and it reports failure through `error`.
    if (pressOwnBackButton()) return Outcome::Done;
    goBack(error);
    return error.empty() ? Outcome::Done : Outcome::BadInput;
}

Simulator::Outcome Simulator::runRequire(const Command&, std::string& error) {
    // `freshDevice_` was fixed when the device launched, so commands in this session cannot make
    // it false.
    if (!freshDevice_) {
        error = "this needs a fresh device folder, and " + platform::AppContainer::home() +
                " was used before (--home \"$(mktemp -d)\" gives a new one)";
        return Outcome::BadInput;
    }
    return Outcome::Done;
}

Simulator::Outcome Simulator::runRotate(const Command& command, std::string&) {
    rotate(command.orientation);
    return Outcome::Done;
}

Simulator::Outcome Simulator::runWait(const Command& command, std::string&) {
    wait(command.seconds);
    return Outcome::Done;
}

Simulator::Outcome Simulator::runPush(const Command& command, std::string&) {
    push(command.id, command.active);
    return Outcome::Done;
}

Simulator::Outcome Simulator::runBackground(const Command&, std::string&) {
    if (inBackground()) {
        out_ << "the application is already in the background\n";
    } else {
        enterBackground();
    }
    return Outcome::Done;
}

Simulator::Outcome Simulator::runActivate(const Command&, std::string&) {
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
        out_ << "the application is already active\n";
    } else {
        becomeActive();
    }
    return Outcome::Done;
}

Simulator::Outcome Simulator::runNetwork(const Command& command, std::string&) {
    using platform::services::NetworkKind;
    // Any text other than "wifi" or "cellular" turns the network off.
    platform::services::NetworkStatus::set(command.text == "wifi"       ? NetworkKind::Wifi
                                           : command.text == "cellular" ? NetworkKind::Cellular
                                                                        : NetworkKind::Offline);
    return Outcome::Done;
}

Simulator::Outcome Simulator::runScreenshot(const Command& command, std::string& error) {
    screenshot(command.text, error);
    return error.empty() ? Outcome::Done : Outcome::BadInput;
}

// Runs each line of the stream. The result is 0 if every line succeeded and 1 once any line
// failed. Without `--keep-going`, the first failure stops the script. Over-long lines count as
// failures and as numbered lines.
int Simulator::runScript(std::istream& in, const std::string& name) {
    int status = 0;
    std::string line;
    int number = 0;
    for (LineRead read; (read = readLine(in, line)) != LineRead::End;) {
        ++number;
        // The "stopped: " prefix marks the message of the line that ends the script. With
        // `--keep-going`, messages carry no prefix.
        const char* stopped = options_.keepGoing ? "" : "stopped: ";
        if (read == LineRead::TooLong) {
            // One message, which does not repeat the line.
            err_ << name << ":" << number << ": " << stopped << "the line is longer than "
                 << kLongestLine << " bytes\n";
        } else {
            std::string error;
            const Outcome outcome = execute(line, &error);
            // Quit returns at once: `runQuit` has already terminated the application.
            if (outcome == Outcome::Quit) return status;
            if (outcome != Outcome::BadInput) continue;
            // The error itself was printed by `execute`. This line adds the place and the
            // shortened text of the failing line.
            err_ << name << ":" << number << ": " << stopped << shortened(line, kQuotedLineBytes)
                 << "\n";
        }
        err_.flush();
        status = 1;
        if (!options_.keepGoing) break;
    }
    terminate();
    return status;
}

// Waits, for at most `kSettleSeconds`, until no unseen activity remains. It returns at once when
// there is none.
void Simulator::finishUnseenWork() {
    // Work that changes no screen (the push registration, usage reports) may still run when the
    // session ends: the process ends after it, never in the middle of a transfer or of the
    // network library's loading.
    if (platform::Activity::unseenTotal() == 0) return;
    platform::MainExecutor::shared().pumpUntil(
        [] { return platform::Activity::unseenTotal() == 0; }, kSettleSeconds);
}

void Simulator::terminate() {
    // Runs the delegate's termination only once, and only after a successful launch.
    if (!launched_ || terminated_) return;
    terminated_ = true;
    try {
        delegate_->applicationWillTerminate(ui::Application::shared());
        settle();
    } catch (const std::exception& e) {
        err_ << "kalvani: the application failed while terminating: " << e.what() << "\n";
    }
}

std::shared_ptr<ui::Window> Simulator::window() const {
    return ui::Application::shared().keyWindow();
}

// Element numbers refer to `snapshot_`, the last printed screen. The error states the valid range,
// and it says when a numbered view no longer exists.
const sim::ScreenElement* Simulator::findElement(int number, std::string& error) {
    const auto* element = snapshot_.element(number);
    if (!element) {
        error = snapshot_.elements.empty()
                    ? "the screen shows no element " + std::to_string(number) + " (it has none)"
                    : "the screen shows no element " + std::to_string(number) + " (1 to " +
                          std::to_string(snapshot_.elements.size()) + ")";
        return nullptr;
    }
    if (element->view.expired()) {
        error = "element " + std::to_string(number) + " is gone from the screen";
        return nullptr;
    }
    return element;
}

bool Simulator::tapElement(int number, std::string& error) {
    const auto* element = findElement(number, error);
    if (!element) return false;
    // An element's own activate action is preferred over a touch at its point.
    if (element->activate) {
        element->activate();
    } else {
        driver_->tap(element->point);
    }
    return true;
}

// Refuses elements that have an activate action or are not text views. It taps the field and
// settles, and then it types only if the field became the window's first responder. The text is
// split at newlines: each piece is typed and each newline presses Return.
bool Simulator::typeInto(const Command& command, std::string& error) {
    const int number = *command.element;
    const auto* element = findElement(number, error);
    if (!element) return false;
    const auto view = element->view.lock();
    if (element->activate || !takesText(view.get())) {
        error = "element " + std::to_string(number) + " is not a text field";
        return false;
    }
    // The result is not checked: `findElement` already succeeded above for the same number.
    tapElement(number, error);
    settle();
    auto win = window();
    // If the tap did not make the field the first responder, the field refused to edit.
    if (!win || win->firstResponder() != view) {
        // The field refused to edit: nothing is typed anywhere else.
        error = "element " + std::to_string(number) + " does not take text";
        // The screen is reprinted so that the user sees what the tap left behind.
        report(/*printScreen=*/true);
        return false;
    }
    std::size_t start = 0;
    bool typed = true;
    // For example, "ab\ncd" types "ab", presses Return and types "cd". "a\n" types "a" and presses
    // Return, then finds an empty last piece and stops. Empty text types nothing and succeeds.
    while (typed && start <= command.text.size()) {
        const std::size_t stop = command.text.find('\n', start);
        const std::string piece = command.text.substr(
            start, stop == std::string::npos ? std::string::npos : stop - start);
        if (!piece.empty()) typed = driver_->typeText(piece);
        if (typed && stop != std::string::npos) typed = driver_->pressReturn();
        if (stop == std::string::npos) break;
        start = stop + 1;
    }
    if (!typed) {
        error = "element " + std::to_string(number) + " does not take text";
        report(/*printScreen=*/true);
        return false;
    }
    return true;
}

// Among the buttons titled `kBackTitle` on the current screen, taps the one drawn in front. It
// returns false when the screen shows none.
bool Simulator::pressOwnBackButton() {
    auto win = window();
    if (!win) return false;
    // The screen as it is now: a popup may have opened or closed since the last print.
    const auto screen = sim::readScreen(*win, options_.deviceName());
    const sim::ScreenElement* front = nullptr;
    std::vector<std::size_t> frontOrder;
    for (const auto& element : screen.elements) {
        const auto button = std::dynamic_pointer_cast<ui::Button>(element.view.lock());
        if (!button || button->currentTitle() != kBackTitle) continue;
        auto order = drawingOrder(*button);
        // Strictly greater, so among buttons with equal order the first listed is kept.
        if (!front || order > frontOrder) {
            front = &element;
            frontOrder = std::move(order);
        }
    }
    if (!front) return false;
    driver_->tap(front->point);
    return true;
}

// Settles, then checks the target folder so that a missing, non-folder or unwritable folder gets
// its own message. It then draws the window together with the last printed elements.
void Simulator::screenshot(const std::string& file, std::string& error) {
    settle();
    auto win = window();
    if (!win) {
        error = "there is no screen to draw";
        return;
    }
    // Why a picture cannot be written, said before the painter tries.
    const fs::path folder = fs::path(file).has_parent_path() ? fs::path(file).parent_path() : ".";
    std::error_code problem;
    if (!fs::exists(folder, problem)) {
        error = "cannot write " + file + " (the folder " + folder.string() + " does not exist)";
    } else if (!fs::is_directory(folder, problem)) {
        error = "cannot write " + file + " (" + folder.string() + " is not a folder)";
    } else if (::access(folder.c_str(), W_OK) != 0) {
        error = "cannot write " + file + " (the folder " + folder.string() + " is not writable)";
    } else {
        // `writeScreenshot` returns an empty string on success, and a message otherwise.
        error = sim::writeScreenshot(*win, snapshot_, file);
    }
    if (!error.empty()) return;
    out_ << "picture: " << file << "\n";
    out_.flush();
}

// False unless the application is launched, not terminated, not in the background, shows a window
// and is idle. Only then is the current screen's text compared with the last printed text.
bool Simulator::screenChangedSincePrint() {
    if (!launched_ || terminated_) return false;
    auto win = window();
    if (!win || ui::Application::shared().applicationState() == ui::ApplicationState::Background)
        return false;
    if (!sim::isIdle()) return false;
    return sim::readScreen(*win, options_.deviceName()).text != snapshot_.text;
}

// Drops over-long lines and lines that type into a secure text field, so passwords stay out of the
// history. The field is looked up among the last printed elements, and every other kind of line is
// kept.
bool Simulator::keepsInHistory(const std::string& line) const {
    if (line.size() > kLongestLine) return false;
    const ParsedCommand parsed = parseCommand(line);
    if (parsed.command.kind != Command::Kind::Type) return true;
    const auto* element = snapshot_.element(*parsed.command.element);
    const auto field =
        element ? std::dynamic_pointer_cast<ui::TextField>(element->view.lock()) : nullptr;
    return !(field && field->isSecureTextEntry());
}

void Simulator::goBack(std::string& error) {
    auto win = window();
    if (!win) {
        error = "there is no screen";
        return;
    }
    std::shared_ptr<ui::NavigationController> navigation;
    // Goes down through the selected tabs and the tops of navigation stacks, at most 16 levels,
    // and remembers the deepest navigation controller it passes.
    auto controller = ui::ViewController::frontController(*win);
    for (int depth = 0; controller && depth < 16; ++depth) {
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
            controller = tabs->selectedViewController();
        } else if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
            navigation = stack;
            controller = stack->topViewController();
        } else {
            break;
        }
    }
    if (!navigation) {
        error = "the front screen has no screen to go back to";
        return;
    }
    // The bar's back button as a person would press it (a screen's own left button in its
    // place, which also closes a screen shown alone, such as the gallery), else the navigation
    // controller's pop.
    const auto& bar = navigation->navigationBar();
    const bool barShows = bar && !navigation->isNavigationBarHidden();
    if (barShows) {
        // A left view in the bar is tapped only while it is visible in the window. The tap lands
        // at the centre of its visible frame.
        if (const auto& left = bar->leftView()) {
            const auto frame = sim::visibleFrameInWindow(*left);
            if (!frame.isEmpty()) {
                driver_->tap(
                    Point{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2});
                return;
            }
        }
    }
    // The left view can close a screen shown alone, but the back button and the pop below need at
    // least two screens on the stack.
    if (navigation->viewControllers().size() < 2) {
        error = "the front screen has no screen to go back to";
        return;
    }
    if (barShows) {
        if (bar->showsBackButton()) {
            bar->tapBackButton();
            return;
        }
    }
    navigation->popViewControllerAnimated(true);
}

// `orientation` is cast to the interface orientation as is. A note is printed only when the
// rotation is refused and the screen is not already in that orientation.
void Simulator::rotate(int orientation) {
    auto win = window();
    if (!win) return;
    const auto to = static_cast<ui::InterfaceOrientation>(orientation);
    const int before = ui::Application::shared().statusBarOrientation();
    const bool turned = ui::rotateDevice(*win, to);
    if (!turned && before != orientation) {
        out_ << "the front screen stays in " << sim::orientationName(before) << "\n";
    }
}

// Interactive waits pump the executor for real seconds. Scripted waits step the manual clock,
// settling after each step; for example, 0.12 s sets the clock to +0.05, +0.10 and then +0.12. If
// the installed clock is not manual, nothing happens.
void Simulator::wait(double seconds) {
    if (mode_ == Mode::Interactive) {
        platform::MainExecutor::shared().pumpUntil([] { return false; }, seconds);
        return;
    }
    auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::Clock::installed());
    if (!clock) return;
    const double end = clock->currentTime() + seconds;
    // Work already queued runs before the clock first moves.
    settle();
    while (clock->currentTime() < end) {
        clock->set(std::min(end, clock->currentTime() + kWaitStep));
        platform::MainExecutor::shared().wake();
        settle();
    }
}

// An active push goes to the running application, which is made active first if needed. Otherwise
// the application is sent to the background if it was active, brought forward, and hears the
// payload while inactive before becoming active.
void Simulator::push(std::int64_t id, bool active) {
    auto& application = ui::Application::shared();
    const nlohmann::json payload = {{"id", id}};
    if (active) {
        if (application.applicationState() != ui::ApplicationState::Active) becomeActive();
        delegate_->didReceiveRemoteNotification(application, payload);
        return;
    }
    // The user taps the notification on the lock or home screen: the application comes back
    // from the background and hears the payload while still inactive.
    if (application.applicationState() == ui::ApplicationState::Active) enterBackground();
    settle();
    delegate_->applicationWillEnterForeground(application);
    application.setApplicationState(ui::ApplicationState::Inactive);
    delegate_->didReceiveRemoteNotification(application, payload);
    application.setApplicationState(ui::ApplicationState::Active);
    delegate_->applicationDidBecomeActive(application);
}

// The delegate hears each step while the state is still the one before it: resign while active,
// and enter background while inactive.
void Simulator::enterBackground() {
    auto& application = ui::Application::shared();
    delegate_->applicationWillResignActive(application);
    application.setApplicationState(ui::ApplicationState::Inactive);
    delegate_->applicationDidEnterBackground(application);
    application.setApplicationState(ui::ApplicationState::Background);
}

void Simulator::becomeActive() {
    auto& application = ui::Application::shared();
    // Only a return from the background announces entering the foreground. An inactive application
    // goes straight to active.
    if (application.applicationState() == ui::ApplicationState::Background) {
        delegate_->applicationWillEnterForeground(application);
    }
    application.setApplicationState(ui::ApplicationState::Active);
    delegate_->applicationDidBecomeActive(application);
}

// Scripted runs end animations at once, while interactive runs let them take real time. A timeout
// is only noted, never treated as a failure.
void Simulator::settle() {
    const auto animations =
        mode_ == Mode::Scripted ? sim::AnimationEnds::AtOnce : sim::AnimationEnds::InRealTime;
    if (!sim::settle(kSettleSeconds, animations)) {
        out_ << "note: the application did not settle within " << kSettleSeconds
             << " s of real time\n";
    }
}

// Returns the device's token as hex. The token is read from its file below Library, with trailing
// newlines and spaces trimmed, or made from 32 random bytes and written when the file is missing
// or invalid. In scripted mode the seeded random numbers make a new token repeatable.
std::string Simulator::deviceToken() {
    return hex([this] {
        const std::string folder = platform::AppContainer::libraryPath() + "/Simulator";
        const std::string path = folder + "/device-token";
        if (auto stored = platform::FileManager::readFile(path)) {
            std::string text = *stored;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            if (auto bytes = unhex(text)) return *bytes;
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < kDeviceTokenBytes; ++i)
            bytes.push_back(static_cast<std::uint8_t>(platform::random32() & 0xFF));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        platform::FileManager::writeFileAtomically(path, hex(bytes) + "\n");
        return bytes;
    }());
}

// Answers each registration record not yet answered with the device token, and settles after each.
// The count restarts from zero when the records shrink. `*unhex(token)` always succeeds, because
// `hex` of 32 bytes gives 64 valid digits.
void Simulator::answerPushRegistration() {
    auto& application = ui::Application::shared();
    const auto& records = application.records();
    std::size_t registrations = 0;
    for (const auto& record : records) {
        if (record.kind == ui::ApplicationRecord::Kind::RegisterForRemoteNotifications)
            ++registrations;
    }
    if (registrations < registrationsAnswered_) registrationsAnswered_ = 0;  // records cleared
    while (registrationsAnswered_ < registrations) {
        ++registrationsAnswered_;
        const std::string token = deviceToken();
        delegate_->didRegisterForRemoteNotificationsWithDeviceToken(application, *unhex(token));
        settle();
    }
}

// Settles and answers registrations first, so that records and photos from the work they start are
// printed in this report. It prints only the records and saved photos added since the last report;
// a list that shrank restarts its count.
void Simulator::report(bool print) {
    settle();
    answerPushRegistration();
    const auto& records = ui::Application::shared().records();
    if (records.size() < recordsSeen_) recordsSeen_ = 0;
    for (; recordsSeen_ < records.size(); ++recordsSeen_) {
        const std::string line = recordLine(records[recordsSeen_]);
        if (!line.empty()) out_ << line << "\n";
    }
    const auto photos = platform::services::PhotoLibrary::savedNames();
    if (photos.size() < photosSeen_) photosSeen_ = 0;
    for (; photosSeen_ < photos.size(); ++photosSeen_)
        out_ << "saved to photos: " << photos[photosSeen_] << "\n";
    if (print) printScreen();
}

// In the background, or without a window, prints a placeholder and clears `snapshot_`, so no
// element numbers are valid until the next print. With `--png`, each print with a window also
// writes a numbered picture.
void Simulator::printScreen() {
    auto& application = ui::Application::shared();
    auto win = window();
    if (application.applicationState() == ui::ApplicationState::Background || !win) {
        snapshot_ = {};
        snapshot_.text = options_.deviceName() + " · " +
                         sim::orientationName(application.statusBarOrientation()) +
                         " · home screen\n── the application is in the background (activate "
                         "returns to it)\n";
    } else {
        snapshot_ = sim::readScreen(*win, options_.deviceName());
    }
    out_ << snapshot_.text;
    out_.flush();
    if (options_.pngDir && win) {
        char name[32];
        // The counter is incremented first, so the first picture is "/0001.png".
        std::snprintf(name, sizeof name, "/%04d.png", ++pictures_);
        const std::string problem = sim::writeScreenshot(*win, snapshot_, *options_.pngDir + name);
        if (!problem.empty()) err_ << "kalvani: " << problem << "\n";
    }
}

}  // namespace kalvani::app
