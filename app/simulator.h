#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/application_host.h"
#include "app/bundled_site.h"
#include "app/commands.h"
#include "app/options.h"
#include "platform/simulator/screen_reader.h"

namespace platform::ui {
class TouchDriver;
class Window;
}  // namespace platform::ui

namespace kalvani::app {

// The device simulator around the application: it starts the demo site (unless a site is
// given), prepares the device through the host, runs the application's life cycle as the
// platform would, carries out commands and prints the screen after each (docs/simulator.md).
//
// Time: a scripted run installs a manual clock that starts at the real time of launch and moves
// only by `wait`; animations then end at once. An interactive run keeps the real clock. Either
// way a command returns once the application has settled (platform/simulator/idle.h), or
// after 30 s of real time with a note.
//
// The simulator runs on the main thread of the process (it adopts the calling thread). One
// simulator per process: the platform's application, device and clock are process-wide.
class Simulator {
  public:
    enum class Mode { Scripted, Interactive };
    enum class Outcome { Done, BadInput, Quit };

    Simulator(ApplicationHost& host, Options options, Mode mode, std::ostream& out,
              std::ostream& err);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts the site and the application and prints the first screen. Answers an exit status
    // when the device cannot start (2, with one line on `err`), nothing when it runs.
    std::optional<int> launch();

    // Carries out one line. A bad line prints one line saying what is wrong (on `err`) and
    // changes nothing; `error` receives that line.
    Outcome execute(const std::string& line, std::string* error = nullptr);

    // Runs the lines of `in` (a script: `name` names it in messages) to its end or to quit.
    // Answers the exit status: 0, or 1 when a line was bad (the run stops at the first bad
    // line unless --keep-going). The application is terminated at the end.
    int runScript(std::istream& in, const std::string& name);

    // Reads commands from the terminal with line editing and history until quit or end of
    // input, serving the application meanwhile. Answers the exit status (0).
    int runInteractive();

    // Ends the application (applicationWillTerminate), once.
    void terminate();
    // Waits (serving the main executor) for work that changes no screen to end.
    void finishUnseenWork();

    // The screen as last printed.
    const platform::simulator::ScreenSnapshot& snapshot() const { return snapshot_; }

    // Whether the screen, read now, differs from the one printed last (pictures came in, an
    // update ended): reads it only when the application is idle. Main thread only.
    bool screenChangedSincePrint();

    // Whether the line may be kept in the history: not a line that types into a secure text
    // field of the screen printed last (a password).
    bool keepsInHistory(const std::string& line) const;

  private:
    // Carries out a parsed command through its handler (one per command, below).
    Outcome run(const Command& command, std::string& error);
    bool inBackground() const;
    Outcome runNothing(const Command& command, std::string& error);
    Outcome runHelp(const Command& command, std::string& error);
    Outcome runQuit(const Command& command, std::string& error);
    Outcome runPaste(const Command& command, std::string& error);
    Outcome runTap(const Command& command, std::string& error);
    Outcome runDoubleTap(const Command& command, std::string& error);
    Outcome runSwipe(const Command& command, std::string& error);
    Outcome runDrag(const Command& command, std::string& error);
    Outcome runScrollOrPull(const Command& command, std::string& error);
    Outcome runType(const Command& command, std::string& error);
    Outcome runBack(const Command& command, std::string& error);
    Outcome runRequire(const Command& command, std::string& error);
    Outcome runRotate(const Command& command, std::string& error);
    Outcome runWait(const Command& command, std::string& error);
    Outcome runPush(const Command& command, std::string& error);
    Outcome runBackground(const Command& command, std::string& error);
    Outcome runActivate(const Command& command, std::string& error);
    Outcome runNetwork(const Command& command, std::string& error);
    Outcome runScreenshot(const Command& command, std::string& error);
    bool tapElement(int number, std::string& error);
    bool startSite(const std::string& home, SiteAddresses& addresses);
    bool typeInto(const Command& command, std::string& error);
    bool pressOwnBackButton();
    void screenshot(const std::string& file, std::string& error);
    const platform::simulator::ScreenElement* findElement(int number, std::string& error);
    std::shared_ptr<platform::ui::Window> window() const;
    void goBack(std::string& error);
    void rotate(int orientation);
    void wait(double seconds);
    void push(std::int64_t id, bool active);
    void enterBackground();
    void becomeActive();
    void settle();
    void answerPushRegistration();
    std::string deviceToken();
    // After a command: settle, report the platform records, print the screen, draw the picture.
    void report(bool printScreen);
    void printScreen();

    ApplicationHost& host_;
    Options options_;
    Mode mode_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<BundledSite> site_;
    std::shared_ptr<platform::ui::ApplicationDelegate> delegate_;
    std::unique_ptr<platform::ui::TouchDriver> driver_;
    platform::simulator::ScreenSnapshot snapshot_;
    std::size_t recordsSeen_ = 0;
    std::size_t photosSeen_ = 0;
    std::size_t registrationsAnswered_ = 0;
    int pictures_ = 0;
    bool freshDevice_ = false;  // the device folder was new (or empty) at launch
    bool launched_ = false;
    bool terminated_ = false;
};

}  // namespace kalvani::app
